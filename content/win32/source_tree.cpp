// SPDX-License-Identifier: GPL-3.0-or-later
// Source folders are read on POSIX systems only; the Windows build refuses them.
#include "content/source_tree.h"

#include "base/printable.h"

namespace kelvorn {

bool scan_source_tree(const std::string& root, const SourceScanOptions&, SourceTree* tree, std::string* message) {
  *tree = SourceTree{};
  *message = printable(root) + ": copying files is not available on Windows";
  return false;
}

SourceFile::~SourceFile() = default;

bool SourceFile::open(const std::string& path, std::string* message) {
  *message = printable(path) + ": copying files is not available on Windows";
  return false;
}

bool SourceFile::read_at(std::uint64_t, void*, std::size_t, std::string* message) {
  *message = printable(path_) + ": copying files is not available on Windows";
  return false;
}

}  // namespace kelvorn
