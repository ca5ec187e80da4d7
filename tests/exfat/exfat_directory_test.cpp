// SPDX-License-Identifier: GPL-3.0-or-later
// The entries a folder gets, read back field by field: the entry set's
// counts, checksum and name hash (computed here on their own), attributes from
// the write bits, times in UTC with their 10 ms increments, and the stream's
// lengths and flags for a file, a sparse file and a folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/le.h"
#include "exfat/exfat_content.h"
#include "exfat/exfat_directory.h"
#include "exfat/exfat_checksums.h"
#include "exfat/exfat_geometry.h"
#include "exfat/exfat_upcase.h"

namespace kelvorn {
namespace {

constexpr std::int64_t kMoment = 1767270897;  // 2026-01-01 12:34:57 UTC

SourceEntry entry(const std::string& name, SourceKind kind, std::uint32_t mode, std::uint64_t size,
                  std::vector<SourceExtent> extents, std::size_t index) {
  SourceEntry e;
  e.name = name;
  e.path = "/src/" + name;
  e.kind = kind;
  e.mode = mode;
  e.size = size;
  e.extents = std::move(extents);
  e.mtime = kMoment;
  e.btime = kMoment - 1;
  e.atime = kMoment + 60;
  e.link_first = index;
  return e;
}

std::uint16_t rotate_add16(std::uint16_t sum, std::uint8_t byte) {
  return static_cast<std::uint16_t>(((sum >> 1) | (sum << 15)) + byte);
}

TEST(ExfatDirectory, EntrySetsReadBack) {
  SourceTree tree;
  tree.root = "/src";
  tree.entries.resize(1);
  tree.entries[0].kind = SourceKind::Directory;
  tree.entries.push_back(entry("Read me, a name of more than fifteen units.txt", SourceKind::File, 0444, 5000, {{0, 5000}}, 1));
  tree.entries.push_back(entry("sparse", SourceKind::File, 0644, 1 << 20, {{0, 100}}, 2));
  tree.entries.push_back(entry("Folder", SourceKind::Directory, 0755, 0, {}, 3));
  tree.entries[0].children = {1, 2, 3};
  ExfatGeometry geometry;
  ASSERT_FALSE(exfat_compute_geometry(1 << 20, 40 << 20, 512, &geometry));
  ExfatLayout layout;
  ASSERT_TRUE(exfat_place(geometry, &tree, &layout));
  std::vector<std::uint8_t> root;
  ASSERT_TRUE(exfat_root_image(layout, "LABEL", 0xE619D30D, &root));
  ASSERT_EQ(root.size(), 4096u);
  const std::uint8_t* e = root.data() + 3 * 32;  // after the label, bitmap and up-case table entries

  // The first file: File, Stream Extension, four File Name entries.
  EXPECT_EQ(e[0], 0x85);
  EXPECT_EQ(e[1], 5) << "SecondaryCount";
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 6 * 32; ++i) {
    if (i != 2 && i != 3) sum = rotate_add16(sum, e[i]);
  }
  EXPECT_EQ(load_le16(e + 2), sum) << "SetChecksum";
  EXPECT_EQ(load_le16(e + 4), 0x21) << "read-only and archive";
  const std::uint32_t stamp = 46u << 25 | 1u << 21 | 1u << 16 | 12u << 11 | 34u << 5 | 28u;
  EXPECT_EQ(load_le32(e + 12), stamp) << "LastModifiedTimestamp";
  EXPECT_EQ(e[21], 100) << "LastModified10msIncrement: the odd second";
  EXPECT_EQ(load_le32(e + 8), stamp) << "CreateTimestamp (56 s)";
  EXPECT_EQ(e[20], 0) << "Create10msIncrement";
  EXPECT_EQ(load_le32(e + 16), stamp + (1u << 5)) << "LastAccessedTimestamp";
  EXPECT_EQ(e[22], 0x80);
  EXPECT_EQ(e[23], 0x80);
  EXPECT_EQ(e[24], 0x80);
  const std::uint8_t* stream = e + 32;
  EXPECT_EQ(stream[0], 0xC0);
  EXPECT_EQ(stream[1], 0x03) << "AllocationPossible, NoFatChain";
  EXPECT_EQ(stream[3], 46) << "NameLength";
  std::uint16_t hash = 0;
  for (char c : std::string("READ ME, A NAME OF MORE THAN FIFTEEN UNITS.TXT")) {
    hash = rotate_add16(rotate_add16(hash, static_cast<std::uint8_t>(c)), 0);
  }
  EXPECT_EQ(load_le16(stream + 4), hash) << "NameHash";
  EXPECT_EQ(load_le32(stream + 8), 5000u) << "ValidDataLength";
  EXPECT_EQ(load_le32(stream + 20), layout.first_cluster[1]);
  EXPECT_EQ(load_le32(stream + 24), 5000u) << "DataLength";
  EXPECT_EQ(e[2 * 32], 0xC1);
  EXPECT_EQ(load_le16(e + 2 * 32 + 2), 'R');
  EXPECT_EQ(load_le16(e + 5 * 32 + 2), 't') << "the 46th unit opens the fourth name entry";
  EXPECT_EQ(load_le16(e + 5 * 32 + 6), 0) << "unused units are zero";

  // The sparse file: its hole at the end is not written.
  const std::uint8_t* sparse = e + 6 * 32;
  EXPECT_EQ(sparse[0], 0x85);
  EXPECT_EQ(load_le16(sparse + 4), 0x20) << "archive alone: writable";
  EXPECT_EQ(load_le32(sparse + 32 + 8), 100u) << "ValidDataLength: up to the last data";
  EXPECT_EQ(load_le32(sparse + 32 + 24), 1u << 20) << "DataLength";

  // The folder: a FAT chain, its whole clusters valid.
  const std::uint8_t* folder = e + 9 * 32;
  EXPECT_EQ(folder[0], 0x85);
  EXPECT_EQ(load_le16(folder + 4), 0x10);
  EXPECT_EQ(folder[32 + 1], 0x01) << "AllocationPossible with a FAT chain";
  EXPECT_EQ(load_le32(folder + 32 + 8), 4096u);
  EXPECT_EQ(load_le32(folder + 32 + 24), 4096u);
  EXPECT_EQ(root[15 * 32], 0) << "the end of the directory";
}

TEST(ExfatDirectory, TheUpcaseTableIsTheRecommendedOne) {
  const std::vector<std::uint8_t> table = exfat_upcase_bytes();
  EXPECT_EQ(table.size(), 5836u);
  EXPECT_EQ(exfat_sum32(table.data(), table.size()), kExfatUpcaseChecksum);
}

TEST(ExfatDirectory, TimesOutsideTheFormatAreClamped) {
  EXPECT_EQ(exfat_time(0).timestamp, 1u << 21 | 1u << 16) << "1980-01-01";
  EXPECT_EQ(exfat_time(9999999999).timestamp, 127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u);
}

}  // namespace
}  // namespace kelvorn
