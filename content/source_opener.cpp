// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a scanned tree's entries again through their folders (POSIX systems).
#include "content/source_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "content/source_look_up.h"
#include "content/source_stamp_posix.h"

namespace kelvorn {
namespace {

int as_fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

SourceOpener::SourceOpener(const SourceTree& tree, std::chrono::milliseconds patience)
    : tree_(tree), reads_(std::make_shared<SourceReads>(patience)) {}

SourceOpener::~SourceOpener() {
  for (const auto& [index, handle] : folders_) close(as_fd(handle));
}

// Makes `folder` the last of the open folders, opening those on its way that
// are not open yet; each must be the folder the scan read.
bool SourceOpener::enter(std::size_t folder, std::string* message) {
  std::vector<std::size_t> way{folder};
  while (way.back() != 0) way.push_back(tree_.entries[way.back()].parent);
  std::reverse(way.begin(), way.end());
  std::size_t kept = 0;
  while (kept < folders_.size() && kept < way.size() && folders_[kept].first == way[kept]) ++kept;
  while (folders_.size() > kept) {
    close(as_fd(folders_.back().second));
    folders_.pop_back();
  }
  for (std::size_t k = kept; k < way.size(); ++k) {
    const SourceEntry& entry = tree_.entries[way[k]];
    // The folder itself is named by its path (a link to it is taken, as the scan did).
    Looked looked;
    if (!(k == 0 ? look_up(*reads_, AT_FDCWD, tree_.root, (kSourceOpen & ~O_NOFOLLOW) | O_DIRECTORY, entry.path,
                           &looked, message)
                 : look_up(*reads_, as_fd(folder_handle()), entry.name, kSourceOpen | O_DIRECTORY, entry.path,
                           &looked, message))) {
      return false;
    }
    folders_.emplace_back(way[k], looked.fd);
    if (!source_unchanged(entry.stamp, looked.stamp, StampCheck::Identity)) {
      *message = changed_while_copied(entry.path);
      return false;
    }
  }
  return true;
}

bool SourceOpener::open(std::size_t index, SourceFile* file, std::string* message) {
  file->close_file();
  const SourceEntry& entry = tree_.entries[index];
  file->path_ = entry.path;
  if (!enter(entry.parent, message)) return false;
  Looked looked;
  if (!look_up(*reads_, as_fd(folder_handle()), entry.name, kSourceOpen, entry.path, &looked, message)) return false;
  const int fd = looked.fd;
  if (!hand_over(entry, fd, source_unchanged(entry.stamp, looked.stamp, StampCheck::All), file, message)) return false;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return true;
}

bool SourceOpener::check_tree(std::string* message) {
  settle();
  for (std::size_t index = 0; index < tree_.entries.size(); ++index) {
    const SourceEntry& entry = tree_.entries[index];
    if (entry.kind == SourceKind::Directory) {
      if (!enter(index, message)) return false;
      continue;
    }
    if (!enter(entry.parent, message)) return false;
    Looked now;
    if (!look_up(*reads_, as_fd(folder_handle()), entry.name, kStatOnly, entry.path, &now, message)) return false;
    if (!source_unchanged(entry.stamp, now.stamp, StampCheck::All)) {
      *message = changed_while_copied(entry.path);
      return false;
    }
  }
  return true;
}

}  // namespace kelvorn
