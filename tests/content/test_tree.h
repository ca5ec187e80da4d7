// SPDX-License-Identifier: GPL-3.0-or-later
// A source folder with every kind of entry the file writers meet, and ways to
// compare a copy of it with the original.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/disk_geometry.h"

namespace kelvorn::test {

// The geometry of an image of 512-byte sectors, as kelvorn-cli gives it
// (255 heads, 63 sectors a track, removable): what the writers laid out its
// partitions for.
DiskGeometryEx image_geometry();

// Size of the large file of the full tree: mostly a hole, with data at its
// start, middle and end.
constexpr std::uint64_t kLargeFileBytes = 300ull * 1000 * 1000;

// Fills `root` (an existing, empty folder): deep folders, 8.3 and long names,
// lower- and mixed-case names, UTF-8 names, empty, 1-byte and block-size ± 1
// files, a file of 3 MiB + 1 byte, a sparse file, short and long symbolic links, a hard-link pair, a
// FIFO, modes of every kind and times from 1975 to 2040; as root also owners
// other than root. `large`: the 300 MB file as well.
void make_test_tree(const std::string& root, bool large);

// The entries below `root` as "relative/path" in order, without `root` itself.
std::vector<std::string> tree_paths(const std::string& root);

// `diff -r --no-dereference` of the two folders: the lines it prints, without
// those `allowed` says may differ ("Only in SRC: fifo" is allowed as
// {"Only in", "fifo"}: any line that holds both texts).
std::vector<std::string> tree_differences(const std::string& a, const std::string& b,
                                          const std::vector<std::vector<std::string>>& allowed);

}  // namespace kelvorn::test
