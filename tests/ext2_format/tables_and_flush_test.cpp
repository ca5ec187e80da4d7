// SPDX-License-Identifier: GPL-3.0-or-later
// The writer's steps around the group tables on an in-memory file system:
// table placement, zeroing runs, and the flush order with its failures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ext2/flush.h"
#include "ext2/group_tables.h"
#include "ext2/inode.h"
#include "ext2/superblock.h"
#include "ext2/zero_blocks.h"
#include "disk/disk.h"
#include "tests/ext2_format/ext2_test_disk.h"

namespace kelvorn::test {
namespace {

// Block numbers times kBlock are byte offsets from the start of the partition; kPartitionOffset
// has to be added to get a position on the disk.
constexpr std::uint64_t kBlock = 4096;

std::vector<DeviceRecord> writes_of(FaultScript& script) { return script.writes(); }

Ext2SuperBlock superblock_at(MemoryDevice& disk, std::uint64_t partition_offset) {
  Ext2SuperBlock sb;
  disk.peek(kPartitionOffset + partition_offset, &sb, sizeof sb);
  return sb;
}

TEST(GroupTables, PlacementFollowsTheSparseCopies) {
  MemoryFs m(262144);
  ASSERT_TRUE(m.ready);
  for (std::uint32_t g = 0; g < 8; ++g) {
    const std::uint32_t gb = g * 32768;
    // With sparse_super the copies sit in groups 0 and 1 and in the powers of 3, 5 and 7. Below 8
    // that equals 0 and the odd numbers; with more groups the shortcut would break at 11.
    const bool copies = g == 0 || g % 2 == 1;
    const Ext2GroupDesc& d = m.fs.group_desc[g];
    EXPECT_EQ(d.bg_block_bitmap, copies ? gb + 2 : gb) << g;
    EXPECT_EQ(d.bg_inode_bitmap, copies ? gb + 3 : gb + 1) << g;
    EXPECT_EQ(d.bg_inode_table, gb + 4) << g;
    EXPECT_TRUE(bitmap_range_clear(*m.fs.block_map, gb + 4 + 1024, 1)) << "data starts after the table";
    if (!copies) {
      EXPECT_TRUE(bitmap_range_clear(*m.fs.block_map, gb + 2, 2)) << "the spare blocks stay free";
    }
  }
  // 32768 blocks less the superblock, the descriptor block, two bitmaps and 1024 inode table
  // blocks leaves 31740.
  EXPECT_EQ(m.fs.group_desc[0].bg_free_blocks_count, 31740) << "placement changes no count";

  // A group whose inode table is already placed keeps it; only the bitmaps are placed again.
  Ext2GroupDesc& d2 = m.fs.group_desc[2];
  // The two old bitmap blocks have to be free in the map again, or the search could not return
  // 65536 and 65537.
  bitmap_unmark(*m.fs.block_map, d2.bg_block_bitmap);
  bitmap_unmark(*m.fs.block_map, d2.bg_inode_bitmap);
  d2.bg_block_bitmap = 0;
  d2.bg_inode_bitmap = 0;
  d2.bg_inode_table = 65536 + 100;
  ASSERT_TRUE(alloc_group_table(m.fs, 2));
  EXPECT_EQ(d2.bg_inode_table, 65536u + 100);
  EXPECT_EQ(d2.bg_block_bitmap, 65536u);
  EXPECT_EQ(d2.bg_inode_bitmap, 65537u);
  EXPECT_TRUE(bitmap_range_clear(*m.fs.block_map, 65536 + 100 + 1024, 1));

  // No room: a group whose blocks are all taken fails.
  Ext2GroupDesc& d4 = m.fs.group_desc[4];
  // A zero field means not placed yet, so the call has to look for a run of 1024 blocks, and the
  // loop below leaves none in the group.
  d4.bg_inode_table = 0;
  for (std::uint32_t b = 4 * 32768; b < 5 * 32768; ++b) bitmap_mark(*m.fs.block_map, b);
  EXPECT_FALSE(alloc_group_table(m.fs, 4));
}

TEST(Zeroing, OneRequestOrRunsOfEightBlocks) {
  MemoryFs m(262144);
  ASSERT_TRUE(m.ready);
  m.script.clear_records();
  ASSERT_TRUE(zero_blocks(m.fs, 1000, 20));
  auto w = writes_of(m.script);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].op, DeviceOp::ZeroRange);
  EXPECT_EQ(w[0].position, kPartitionOffset + 1000 * kBlock);
  EXPECT_EQ(w[0].length, 20 * kBlock);

  // Without the request: 8, 8 and 4 blocks; the third write failing names its run.
  m.disk->set_zero_range_supported(false);
  m.script.clear_records();
  const std::uint8_t junk[4] = {1, 2, 3, 4};
  // The junk lies in block 1019, the last block of the final run of 4, so a run cut short would
  // leave it behind and first_changed would stop before the end of the range.
  m.disk->poke(kPartitionOffset + 1019 * kBlock + 100, junk, 4);
  ASSERT_TRUE(zero_blocks(m.fs, 1000, 20));
  std::vector<std::uint64_t> lengths;
  for (const DeviceRecord& r : writes_of(m.script)) {
    if (r.op == DeviceOp::Write) lengths.push_back(r.length / kBlock);
  }
  EXPECT_EQ(lengths, (std::vector<std::uint64_t>{8, 8, 4}));
  EXPECT_EQ(m.disk->first_changed(kPartitionOffset + 1000 * kBlock, kPartitionOffset + 1020 * kBlock),
            kPartitionOffset + 1020 * kBlock);

  // fail() takes a write's number in the script's own count, so the third write from here is the
  // current count plus 3. Two runs of 8 are done by then, which puts the failed run at 1000 + 16
  // with 4 blocks left.
  m.script.fail(DeviceOp::Write, m.script.count(DeviceOp::Write) + 3);
  std::uint32_t failed_block = 0, failed_count = 0;
  EXPECT_FALSE(zero_blocks(m.fs, 1000, 20, &failed_block, &failed_count));
  EXPECT_EQ(failed_block, 1016u);
  EXPECT_EQ(failed_count, 4u);

  // Count 0 makes the buffer and writes nothing; the inode tables release it either way.
  release_zero_buffer(m.fs);
  m.script.clear_records();
  EXPECT_TRUE(zero_blocks(m.fs, 5, 0));
  EXPECT_TRUE(zero_buffer_exists(m.fs));
  EXPECT_TRUE(writes_of(m.script).empty());
  EXPECT_TRUE(zero_inode_tables(m.fs));
  EXPECT_FALSE(zero_buffer_exists(m.fs));
  EXPECT_TRUE(zero_blocks(m.fs, 5, 0));
  // Zeroing requests are still switched off, so the tables are zeroed with plain writes, and each
  // of those fails from here on.
  m.script.fail_from(DeviceOp::Write, 1);
  EXPECT_FALSE(zero_inode_tables(m.fs));
  EXPECT_FALSE(zero_buffer_exists(m.fs));
}

TEST(Flush, OrderBackupsAndFailures) {
  MemoryFs m(262144);
  ASSERT_TRUE(m.ready);
  m.script.clear_records();
  ASSERT_TRUE(flush(m.fs));
  // The primary superblock is 1024 bytes into block 0 and the descriptors are in block 1. Copies
  // start right at a group's first block, with their descriptors in the next.
  std::vector<std::uint64_t> expected = {1024, 1 * kBlock};
  for (std::uint64_t g : {1, 3, 5, 7}) {
    expected.push_back(g * 32768 * kBlock);
    expected.push_back((g * 32768 + 1) * kBlock);
  }
  // Each group's two neighbouring bitmaps as one write.
  for (std::uint32_t g = 0; g < 8; ++g) expected.push_back(m.fs.group_desc[g].bg_block_bitmap * kBlock);
  std::vector<std::uint64_t> positions;
  for (const DeviceRecord& r : writes_of(m.script)) positions.push_back(r.position - kPartitionOffset);
  EXPECT_EQ(positions, expected);

  const Ext2SuperBlock primary = superblock_at(*m.disk, 1024);
  EXPECT_EQ(primary.s_state, 1);
  EXPECT_EQ(primary.s_block_group_nr, 0);
  for (std::uint32_t g : {1u, 3u, 5u, 7u}) {
    const Ext2SuperBlock copy = superblock_at(*m.disk, g * 32768 * kBlock);
    EXPECT_EQ(copy.s_state, 0) << g;
    EXPECT_EQ(copy.s_block_group_nr, g);
    EXPECT_EQ(copy.s_magic, kExt2SuperMagic);
  }
  // The copies carry state 0 and their own group number, and none of that may be left in the
  // superblock in memory.
  EXPECT_EQ(m.image.s_state, 1);
  EXPECT_EQ(m.image.s_block_group_nr, 0);

  // Group 3's superblock copy failing: nothing after it, state restored.
  const int before = m.script.count(DeviceOp::Write);
  // Counted from here, write 1 is the primary superblock, 2 its descriptors, 3 and 4 the copies in
  // group 1, and 5 the superblock copy in group 3.
  m.script.fail(DeviceOp::Write, before + 5);
  EXPECT_FALSE(flush(m.fs));
  EXPECT_EQ(m.script.count(DeviceOp::Write), before + 5);
  EXPECT_EQ(m.image.s_state, 1);

  // Without sparse_super every group gets both copies.
  m.image.s_feature_ro_compat = kExt2FeatureRoCompatLargeFile;
  m.script.clear_records();
  ASSERT_TRUE(flush(m.fs));
  // One primary superblock, 7 superblock copies, 8 descriptor tables and 8 bitmap pairs: 24
  // writes.
  EXPECT_EQ(writes_of(m.script).size(), 1u + 7 + 8 + 8);
}

TEST(Flush, SingleGroupWritesFourBlocks) {
  MemoryFs m(600);
  ASSERT_TRUE(m.ready);
  m.script.clear_records();
  ASSERT_TRUE(flush(m.fs));
  std::vector<std::uint64_t> positions;
  for (const DeviceRecord& r : writes_of(m.script)) positions.push_back(r.position - kPartitionOffset);
  EXPECT_EQ(positions, (std::vector<std::uint64_t>{1024, kBlock, 2 * kBlock}));  // both bitmaps in one write
}

}  // namespace
}  // namespace kelvorn::test
