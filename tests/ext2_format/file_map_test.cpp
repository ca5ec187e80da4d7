// SPDX-License-Identifier: GPL-3.0-or-later
// File block mapping on an in-memory file system: the direct and indirect
// boundaries, appending across them, the triple-indirect limit, and range
// splitting with file reads and writes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ext2/file_map.h"
#include "ext2/inode.h"
#include "ext2/superblock.h"
#include "ext2/zero_blocks.h"
#include "disk/disk.h"
#include "tests/ext2_format/ext2_test_disk.h"

namespace kelvorn::test {
namespace {

// Checks how a file's block number becomes a path through direct and indirect pointers, and how
// files grow and move data along that path. Each test builds a fresh MemoryFs, fills an inode by
// hand where it needs one, and compares the mapping calls with numbers worked out from the
// pointers per block: 1024 with 4 KiB blocks, 256 with 1 KiB. An append finds its place from
// i_blocks, which counts 512-byte sectors and includes the indirect blocks, so the tests must keep
// that count in step themselves.
constexpr std::uint64_t kBlock = 4096;

std::vector<DeviceRecord> writes_of(FaultScript& script) { return script.writes(); }

// With 1024 pointers per block the levels end at 12, 12 + 1024 = 1036, 1036 + 1024 * 1024 =
// 1049612 and, adding 1024 cubed, 1074791436. The cases sit on both sides of each end. The index
// counts data blocks from the start of the level, so block 1035 is index 1023 of level 1.
TEST(FileMap, LevelBoundaries) {
  MemoryFs m(600);
  struct {
    std::uint64_t n;
    bool ok;
    int level;
    std::uint32_t index;
  } cases[] = {{0, true, 0, 0},          {11, true, 0, 11},
               {12, true, 1, 0},         {1035, true, 1, 1023},
               {1036, true, 2, 0},       {1049611, true, 2, 1048575},
               {1049612, true, 3, 0},    {1074791435, true, 3, 1073741823},
               {1074791436, false, 0, 0}};
  for (const auto& c : cases) {
    int level = -1;
    std::uint32_t index = 0;
    EXPECT_EQ(file_block_position(m.fs, c.n, &level, &index), c.ok) << c.n;
    if (c.ok) {
      EXPECT_EQ(level, c.level) << c.n;
      EXPECT_EQ(index, c.index) << c.n;
    }
  }
  EXPECT_EQ(max_file_blocks(m.fs), 1074791436u);
  // Here held counts data and pointer blocks together. Of 12 + 1025 + 5 held blocks, 1037 fill the
  // direct and single-indirect levels with 1036 data blocks; the next two are pointer blocks and
  // the last three are data, giving 1039. A pointer block with nothing under it adds no data, so
  // 13 held blocks still give 12.
  struct {
    std::uint64_t held, data;
  } counts[] = {{0, 0},
                {12, 12},
                {13, 12},
                {18, 17},
                {12 + 1025, 1036},
                {12 + 1025 + 1, 1036},
                {12 + 1025 + 5, 1039},
                {12 + 1025 + 1024 * 1024 + 1025, 1049612},
                {12 + 1025 + 1049601 + 3, 1049612}};
  for (const auto& c : counts) EXPECT_EQ(data_block_count(m.fs, c.held), c.data) << c.held;
}

// Appending block by block through the single-indirect into the double-indirect tree.
TEST(FileMap, AppendAcrossIndirectBoundaries) {
  MemoryFs m(262144);
  ASSERT_TRUE(m.ready);
  Ext2Inode inode{};
  std::vector<std::uint32_t> data;
  for (std::uint32_t n = 0; n <= 1036; ++n) {
    std::uint32_t block = 0;
    ASSERT_TRUE(allocate_block(m.fs, 0, &block));
    const std::uint32_t before = inode.i_blocks;
    ASSERT_TRUE(append_file_block(m.fs, inode, block)) << n;
    // append_file_block adds the sectors of the pointer blocks it creates, and the caller adds the
    // data block's own 8 (4096 / 512). Block 12 therefore raises the count by 8 + 8 = 16 and block
    // 1036 by 16 + 8 = 24. Without this line the next append would aim at the same position again.
    inode.i_blocks += 8;
    data.push_back(block);
    if (n == 12) {
      EXPECT_EQ(inode.i_blocks, before + 16) << "the single-indirect block comes first";
    }
    if (n == 1036) {
      EXPECT_EQ(inode.i_blocks, before + 24) << "double- and single-indirect blocks";
    }
    if (n < 12) {
      EXPECT_EQ(inode.i_block[kExt2IndBlock], 0u);
    }
  }
  EXPECT_EQ(inode.i_block[kExt2TindBlock], 0u);
  for (std::uint32_t n : {0u, 11u, 12u, 500u, 1035u, 1036u}) {
    std::uint32_t block = 0;
    ASSERT_TRUE(map_file_block(m.fs, inode, n, &block)) << n;
    EXPECT_EQ(block, data[n]) << n;
  }
  // The new double-indirect block points at one single-indirect block, whose entry 0 is the data block.
  std::vector<std::uint8_t> buffer(kBlock);
  ASSERT_TRUE(read_block(m.fs, inode.i_block[kExt2DindBlock], buffer.data()));
  const std::uint32_t single = load_le32(buffer.data());
  EXPECT_NE(single, 0u);
  // A stale byte here would later be taken for a block pointer.
  for (std::size_t i = 4; i < kBlock; ++i) ASSERT_EQ(buffer[i], 0) << "zero-filled before use";
  ASSERT_TRUE(read_block(m.fs, single, buffer.data()));
  EXPECT_EQ(load_le32(buffer.data()), data[1036]);
  for (std::size_t i = 4; i < kBlock; ++i) ASSERT_EQ(buffer[i], 0);
  std::uint32_t unmapped = 0;
  EXPECT_FALSE(map_file_block(m.fs, inode, 1037, &unmapped)) << "never appended";
  // 80 sectors are 10 blocks, so by the count the file now holds 1047 data blocks and 1040 is in
  // range. Only the zero in entry 4 of the single-indirect block can stop the lookup.
  inode.i_blocks += 80;  // a count that claims more blocks than the tree holds
  EXPECT_FALSE(map_file_block(m.fs, inode, 1040, &unmapped)) << "a zero pointer is never followed";
}

// The triple-indirect tree and the end of it, on a file system of 1 KiB blocks (p = 256).
TEST(FileMap, TripleIndirectAndTheLimit) {
  MemoryFs m(70000, 512, 0);
  ASSERT_TRUE(m.ready);
  const std::uint64_t p = 256;
  const std::uint64_t full_double = 12 + (p + 1) + (p * p + p + 1);
  Ext2Inode inode{};
  // Nothing below the double level is really filled in; the count alone places the append. 66062
  // blocks of 2 sectors each put the next data block at 12 + 256 + 65536 = 65804, the first of the
  // triple level.
  inode.i_blocks = static_cast<std::uint32_t>(full_double * 2);
  std::uint32_t block = 0;
  ASSERT_TRUE(allocate_block(m.fs, 0, &block));
  // Read after the data block is taken, so the drop of 3 covers the pointer blocks alone.
  const std::uint32_t free_before = m.image.s_free_blocks_count;
  ASSERT_TRUE(append_file_block(m.fs, inode, block));
  EXPECT_NE(inode.i_block[kExt2TindBlock], 0u);
  EXPECT_EQ(inode.i_blocks, full_double * 2 + 3 * 2) << "triple, double and single indirect blocks";
  EXPECT_EQ(m.image.s_free_blocks_count, free_before - 3);
  inode.i_blocks += 2;
  std::uint32_t found = 0;
  ASSERT_TRUE(map_file_block(m.fs, inode, 12 + p + p * p, &found));
  EXPECT_EQ(found, block);

  const std::uint64_t full = full_double + (p * p * p + p * p + p + 1);
  inode.i_blocks = static_cast<std::uint32_t>(full * 2);
  // Drops the records of the set-up and the earlier append, so an empty list shows that the
  // refused append wrote nothing.
  m.script.clear_records();
  EXPECT_FALSE(append_file_block(m.fs, inode, block)) << "a full file cannot grow";
  EXPECT_TRUE(writes_of(m.script).empty());
}

TEST(FileMap, SplitReadAndWrite) {
  MemoryFs m(262144);
  ASSERT_TRUE(m.ready);
  ASSERT_TRUE(zero_inode_tables(m.fs));
  Ext2Inode inode{};
  // The two blocks are not neighbours on disk, so a range across both has to come out as two
  // pieces.
  inode.i_block[0] = 5000;
  inode.i_block[1] = 7000;
  inode.i_blocks = 16;
  inode.i_size = 8192;
  std::vector<RangePiece> pieces;
  // Bytes 100 to 5099: the first block gives 4096 - 100 = 3996 bytes, and the remaining 1004 start
  // at the head of the second.
  ASSERT_EQ(split_file_range(m.fs, inode, 100, 5000, &pieces), 2u);
  EXPECT_EQ(pieces[0].disk_offset, 5000 * kBlock + 100);
  EXPECT_EQ(pieces[0].buffer_offset, 0u);
  EXPECT_EQ(pieces[0].length, 3996u);
  EXPECT_EQ(pieces[1].disk_offset, 7000 * kBlock);
  EXPECT_EQ(pieces[1].buffer_offset, 3996u);
  EXPECT_EQ(pieces[1].length, 1004u);
  EXPECT_EQ(split_file_range(m.fs, inode, 8192, 10, &pieces), 0u) << "offset at i_size";
  EXPECT_EQ(split_file_range(m.fs, inode, 4096, 0, &pieces), 0u) << "empty range at a block boundary";
  ASSERT_EQ(split_file_range(m.fs, inode, 4100, 0, &pieces), 1u);
  EXPECT_EQ(pieces[0].length, 0u);

  // A write inside the blocks takes none, raises i_size only past it, and reads back.
  inode.i_size = 5000;
  // The range calls take an inode number and not the struct, so the inode must be in the table
  // first.
  ASSERT_TRUE(write_inode(m.fs, 12, inode));
  const std::uint32_t free_before = m.image.s_free_blocks_count;
  std::vector<std::uint8_t> data(3000), back(3000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  std::uint32_t moved = 0;
  // The write ends at 7000: 96 bytes finish the first block and 2904 go into the second. Both are
  // already mapped, so the free count stays, while i_size rises from 5000 to 7000.
  ASSERT_TRUE(write_file_range(m.fs, 12, 4000, data.data(), 3000, &moved));
  EXPECT_EQ(moved, 3000u);
  EXPECT_EQ(m.image.s_free_blocks_count, free_before);
  ASSERT_TRUE(read_file_range(m.fs, 12, 4000, back.data(), 3000, &moved));
  EXPECT_EQ(back, data);
  Ext2Inode after;
  ASSERT_TRUE(read_inode(m.fs, 12, &after));
  EXPECT_EQ(after.i_size, 7000u);
  ASSERT_TRUE(write_file_range(m.fs, 12, 0, data.data(), 100));
  ASSERT_TRUE(read_inode(m.fs, 12, &after));
  EXPECT_EQ(after.i_size, 7000u);
}

}  // namespace
}  // namespace kelvorn::test
