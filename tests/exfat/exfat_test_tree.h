// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of today's files for the exFAT writer: a 4.5 GiB sparse file, a
// file whose end is a hole, a 250-character name, UTF-8 and emoji names, deep
// folders, 500 small files, an empty file and folder, a read-only file and a
// symbolic link (which exFAT leaves out).
#pragma once

#include <string>

namespace kelvorn::test {

// Fills the existing, empty folder `root`.
void make_exfat_tree(const std::string& root);

// The lines `diff -r` of the folder and a mount of its copy prints, but the
// one saying the symbolic link is not in the copy.
std::string exfat_tree_differences(const std::string& root, const std::string& mount_point);

}  // namespace kelvorn::test
