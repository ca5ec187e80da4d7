// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/folder_summary.h"

#include <filesystem>

#include "base/size_text.h"
#include "content/source_tree.h"

namespace kelvorn {

namespace {

// Either slash separates, so "/home/a/" is cut to "/home/a" and gives "a". A path of one slash
// alone has no name after it and comes back whole.
std::string folder_name(const std::string& folder) {
  std::string name = folder;
  while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos || slash + 1 == name.size() ? name : name.substr(slash + 1);
}

std::uint64_t file_bytes(const SourceTree& tree) {
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < tree.entries.size(); ++i) {
    const SourceEntry& entry = tree.entries[i];
    // A file with several names counts only at the entry its link_first points to, so hard links
    // don't add their bytes again.
    if (entry.kind == SourceKind::File && entry.link_first == i) bytes += entry.size;
  }
  return bytes;
}

}  // namespace

std::string folder_summary(const std::string& folder) {
  if (folder.empty()) return {};
  SourceTree tree;
  std::string message;
  if (!scan_source_tree(folder, {}, &tree, &message)) {
    // With an error code the check reports a failure as false instead of throwing.
    std::error_code error;
    const bool there = std::filesystem::is_directory(std::filesystem::u8path(folder), error);
    return folder_name(folder) + (there ? " (cannot be read)" : " (not found)");
  }
  return folder_name(folder) + ", " + size_text(file_bytes(tree));
}

}  // namespace kelvorn
