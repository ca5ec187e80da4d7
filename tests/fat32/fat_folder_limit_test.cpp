// SPDX-License-Identifier: GPL-3.0-or-later
// A FAT32 folder holds at most 65,536 directory entries: "." and "..", and
// for every name its short entry and its long-name entries.
#include <gtest/gtest.h>

#include <cstdio>

#include "fat32/fat_content.h"

namespace kelvorn {
namespace {

struct LimitCase {
  const char* what;
  int short_names;  // "F0000001.DAT": one entry each
  int long_names;   // "Long name 00001.text": 20 characters, two long-name entries and a short one
  bool taken;
};

SourceEntry entry(const std::string& name, const std::string& path, SourceKind kind) {
  SourceEntry out;
  out.name = name;
  out.path = path;
  out.kind = kind;
  return out;
}

// A tree whose folder "big" (below the root) holds the case's files.
SourceTree tree_of(const LimitCase& c) {
  SourceTree tree;
  tree.root = "/src";
  tree.entries = {entry("", "/src", SourceKind::Directory), entry("big", "/src/big", SourceKind::Directory)};
  tree.entries[0].children = {1};
  char name[32];
  auto add = [&](const char* format, int n) {
    std::snprintf(name, sizeof name, format, n);
    tree.entries[1].children.push_back(tree.entries.size());
    tree.entries.push_back(entry(name, std::string("/src/big/") + name, SourceKind::File));
  };
  for (int n = 0; n < c.short_names; ++n) add("F%07d.DAT", n);
  for (int n = 0; n < c.long_names; ++n) add("Long name %05d.text", n);
  for (std::size_t i = 0; i < tree.entries.size(); ++i) tree.entries[i].link_first = i;
  return tree;
}

TEST(FatFolderLimit, AFolderOfMoreThan65536EntriesIsRefusedNamingIt) {
  const LimitCase cases[] = {
      {"65,534 short names and the dot entries", 65534, 0, true},
      {"one more", 65535, 0, false},
      {"long names: 2 + 3 x 21,844 + 2", 2, 21844, true},
      {"long names: 2 + 3 x 21,845", 0, 21845, false},
  };
  for (const LimitCase& c : cases) {
    const std::string problem = fat_content_problem(tree_of(c));
    if (c.taken) {
      EXPECT_EQ(problem, "") << c.what;
    } else {
      EXPECT_EQ(problem, "/src/big: FAT32 can't hold this folder (it needs 65537 directory entries, at most 65536)")
          << c.what;
    }
  }
}

}  // namespace
}  // namespace kelvorn
