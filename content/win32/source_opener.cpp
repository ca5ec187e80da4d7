// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a scanned tree's entries again (Windows): each by the long path the
// scan read it through (the root's long form and the names on the way),
// without following a reparse point, and held to its stamp. The volume's
// serial number and the file id in it say that what was opened is the file
// the scan saw, however the path was resolved on the way.
#include "content/source_file.h"

#include "base/win32/wide_text.h"
#include "content/win32/source_look_up.h"

namespace kelvorn {
namespace {

// The long path of entry `index`.
std::wstring entry_path(const SourceTree& tree, std::size_t index) {
  if (index == 0) return win32::root_path(tree.root);
  const SourceEntry& entry = tree.entries[index];
  return win32::joined(entry_path(tree, entry.parent), widen(entry.name));
}

}  // namespace

SourceOpener::SourceOpener(const SourceTree& tree, std::chrono::milliseconds patience)
    : tree_(tree), reads_(std::make_shared<SourceReads>(patience)) {}

// No folder is kept open here: each entry is opened by its whole path.
SourceOpener::~SourceOpener() = default;

bool SourceOpener::open(std::size_t index, SourceFile* file, std::string* message) {
  file->close_file();
  const SourceEntry& entry = tree_.entries[index];
  file->path_ = entry.path;
  win32::Looked looked;
  if (!win32::look_up(*reads_, entry_path(tree_, index), false, INVALID_HANDLE_VALUE, entry.path, &looked, message)) {
    return false;
  }
  const bool unchanged =
      !looked.facts.link() && source_unchanged(entry.stamp, win32::source_stamp(looked.facts), StampCheck::All);
  return hand_over(entry, reinterpret_cast<std::intptr_t>(looked.handle), unchanged, file, message);
}

bool SourceOpener::check_tree(std::string* message) {
  settle();
  for (std::size_t index = 0; index < tree_.entries.size(); ++index) {
    const SourceEntry& entry = tree_.entries[index];
    // The folder itself is taken through a link that names it, as the scan did.
    win32::Looked now;
    if (!win32::look_up(*reads_, entry_path(tree_, index), index == 0, INVALID_HANDLE_VALUE, entry.path, &now,
                        message)) {
      return false;
    }
    CloseHandle(now.handle);
    const StampCheck check = entry.kind == SourceKind::Directory ? StampCheck::Identity : StampCheck::All;
    if ((index != 0 && now.facts.link()) || !source_unchanged(entry.stamp, win32::source_stamp(now.facts), check)) {
      *message = changed_while_copied(entry.path);
      return false;
    }
  }
  return true;
}

}  // namespace kelvorn
