// SPDX-License-Identifier: GPL-3.0-or-later
// Source folders are read on POSIX systems only; the Windows build refuses them.
#include "content/source_file.h"

namespace kelvorn {

namespace {
std::string unavailable(const std::string& path) { return path + ": copying files is not available on Windows"; }
}  // namespace

bool scan_source_tree(const std::string& root, const SourceScanOptions&, SourceTree* tree, std::string* message) {
  *tree = SourceTree{};
  *message = unavailable(root);
  return false;
}

SourceFile::~SourceFile() = default;

void SourceFile::close_file() {}

bool SourceFile::open(const std::string& path, std::string* message) {
  *message = unavailable(path);
  return false;
}

bool SourceFile::read_at(std::uint64_t, void*, std::size_t, std::string* message) {
  *message = unavailable(path_);
  return false;
}

bool SourceFile::unchanged(std::string* message) const {
  *message = unavailable(path_);
  return false;
}

SourceOpener::SourceOpener(const SourceTree& tree, std::chrono::milliseconds patience)
    : tree_(tree), reads_(std::make_shared<SourceReads>(patience)) {}

SourceOpener::~SourceOpener() = default;

bool SourceOpener::open(std::size_t index, SourceFile*, std::string* message) {
  *message = unavailable(tree_.entries[index].path);
  return false;
}

bool SourceOpener::check_tree(std::string* message) {
  *message = unavailable(tree_.root);
  return false;
}

}  // namespace kelvorn
