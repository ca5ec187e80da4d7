// The writer's steps on an in-memory file system: group table placement,
// zeroing runs, the flush order and its failures, file block mapping across
// the indirect boundaries, range splitting, directory records and the special
// inodes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ext2/directory.h"
#include "ext2/file_map.h"
#include "ext2/flush.h"
#include "ext2/group_tables.h"
#include "ext2/inode.h"
#include "ext2/special_inodes.h"
#include "ext2/superblock.h"
#include "ext2/zero_blocks.h"
#include "job/disk.h"
#include "tests/ext2_format/ext2_test_disk.h"

namespace kelvorn::test {
namespace {

// The tests here work in 4 KiB blocks except the triple-indirect one, which makes its own file
// system of 1 KiB blocks and does not use this constant.
constexpr std::uint64_t kBlock = 4096;

std::vector<DeviceRecord> writes_of(FaultScript& script) { return script.writes(); }

// partition_offset counts bytes from the partition's start: 1024 for the primary superblock, g *
// 32768 * kBlock for the copy in group g.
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
    const bool copies = g == 0 || g % 2 == 1;
    const Ext2GroupDesc& d = m.fs.group_desc[g];
    // Groups that hold no copies put their bitmaps in the first two blocks, yet the inode table
    // still starts at block 4 of the group, which leaves blocks 2 and 3 free.
    EXPECT_EQ(d.bg_block_bitmap, copies ? gb + 2 : gb) << g;
    EXPECT_EQ(d.bg_inode_bitmap, copies ? gb + 3 : gb + 1) << g;
    EXPECT_EQ(d.bg_inode_table, gb + 4) << g;
    EXPECT_TRUE(bitmap_range_clear(*m.fs.block_map, gb + 4 + 1024, 1)) << "data starts after the table";
    if (!copies) {
      EXPECT_TRUE(bitmap_range_clear(*m.fs.block_map, gb + 2, 2)) << "the spare blocks stay free";
    }
  }
  EXPECT_EQ(m.fs.group_desc[0].bg_free_blocks_count, 31740) << "placement changes no count";

  // A group whose inode table is already placed keeps it; only the bitmaps are placed again.
  Ext2GroupDesc& d2 = m.fs.group_desc[2];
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
  m.disk->poke(kPartitionOffset + 1019 * kBlock + 100, junk, 4);
  ASSERT_TRUE(zero_blocks(m.fs, 1000, 20));
  std::vector<std::uint64_t> lengths;
  for (const DeviceRecord& r : writes_of(m.script)) {
    if (r.op == DeviceOp::Write) lengths.push_back(r.length / kBlock);
  }
  EXPECT_EQ(lengths, (std::vector<std::uint64_t>{8, 8, 4}));
  EXPECT_EQ(m.disk->first_changed(kPartitionOffset + 1000 * kBlock, kPartitionOffset + 1020 * kBlock),
            kPartitionOffset + 1020 * kBlock);

  m.script.fail(DeviceOp::Write, m.script.count(DeviceOp::Write) + 3);
  std::uint32_t failed_block = 0, failed_count = 0;
  EXPECT_FALSE(zero_blocks(m.fs, 1000, 20, &failed_block, &failed_count));
  EXPECT_EQ(failed_block, 1016u);
  EXPECT_EQ(failed_count, 4u);

  // Count 0 makes the buffer and writes nothing; the inode tables release it either way.
  release_zero_buffer();
  m.script.clear_records();
  EXPECT_TRUE(zero_blocks(m.fs, 5, 0));
  EXPECT_TRUE(zero_buffer_exists());
  EXPECT_TRUE(writes_of(m.script).empty());
  EXPECT_TRUE(zero_inode_tables(m.fs));
  EXPECT_FALSE(zero_buffer_exists());
  EXPECT_TRUE(zero_blocks(m.fs, 5, 0));
  m.script.fail_from(DeviceOp::Write, 1);
  EXPECT_FALSE(zero_inode_tables(m.fs));
  EXPECT_FALSE(zero_buffer_exists());
}

TEST(Flush, OrderBackupsAndFailures) {
  MemoryFs m(262144);
  ASSERT_TRUE(m.ready);
  m.script.clear_records();
  ASSERT_TRUE(flush(m.fs));
  std::vector<std::uint64_t> expected = {1024, 1 * kBlock};
  for (std::uint64_t g : {1, 3, 5, 7}) {
    expected.push_back(g * 32768 * kBlock);
    expected.push_back((g * 32768 + 1) * kBlock);
  }
  // All eight block bitmaps are written before the first inode bitmap, in separate writes, though
  // the two lie next to each other in each group. The comparison is exact, so it pins both the
  // order and the total of 26 writes.
  for (std::uint32_t g = 0; g < 8; ++g) expected.push_back(m.fs.group_desc[g].bg_block_bitmap * kBlock);
  for (std::uint32_t g = 0; g < 8; ++g) expected.push_back(m.fs.group_desc[g].bg_inode_bitmap * kBlock);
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
  EXPECT_EQ(m.image.s_state, 1);
  EXPECT_EQ(m.image.s_block_group_nr, 0);

  // Group 3's superblock copy failing: nothing after it, state restored.
  const int before = m.script.count(DeviceOp::Write);
  m.script.fail(DeviceOp::Write, before + 5);
  EXPECT_FALSE(flush(m.fs));
  EXPECT_EQ(m.script.count(DeviceOp::Write), before + 5);
  EXPECT_EQ(m.image.s_state, 1);

  // Without sparse_super every group gets both copies.
  m.image.s_feature_ro_compat = kExt2FeatureRoCompatLargeFile;
  m.script.clear_records();
  ASSERT_TRUE(flush(m.fs));
  EXPECT_EQ(writes_of(m.script).size(), 1u + 7 + 8 + 16);
}

TEST(Flush, SingleGroupWritesFourBlocks) {
  MemoryFs m(600);
  ASSERT_TRUE(m.ready);
  m.script.clear_records();
  ASSERT_TRUE(flush(m.fs));
  std::vector<std::uint64_t> positions;
  for (const DeviceRecord& r : writes_of(m.script)) positions.push_back(r.position - kPartitionOffset);
  EXPECT_EQ(positions, (std::vector<std::uint64_t>{1024, kBlock, 2 * kBlock, 3 * kBlock}));
}

TEST(FileMap, LevelBoundaries) {
  MemoryFs m(600);
  // A 4 KiB block holds 1024 pointers of 4 bytes, so level 1 takes 1024 file blocks from 12 on,
  // level 2 takes 1048576 from 1036 on and level 3 takes 1073741824 from 1049612 on. The index
  // counts from the start of its level: file block 1035 is 1035 - 12 = 1023 at level 1.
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
  // held counts all blocks of the file, indirect ones included; data is what remains for contents.
  // For 12 + 1025 + 5 the double-indirect tree has 5 blocks, 2 of them pointer blocks, so 1036 + 3
  // = 1039 are data. A count that ends on a pointer block, such as 13, adds no data.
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
    // i_blocks counts 512-byte sectors, 8 to a block. append_file_block adds the sectors of the
    // indirect blocks it makes but not those of the data block, and it finds the next position
    // from i_blocks, so the caller has to add 8 before the next append.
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
  for (std::size_t i = 4; i < kBlock; ++i) ASSERT_EQ(buffer[i], 0) << "zero-filled before use";
  ASSERT_TRUE(read_block(m.fs, single, buffer.data()));
  EXPECT_EQ(load_le32(buffer.data()), data[1036]);
  for (std::size_t i = 4; i < kBlock; ++i) ASSERT_EQ(buffer[i], 0);
  std::uint32_t unmapped = 0;
  EXPECT_FALSE(map_file_block(m.fs, inode, 1037, &unmapped)) << "never appended";
  // Ten more blocks raise the count from 1040 to 1050, which stands for 1047 data blocks. File
  // block 1040 is then inside the claimed size, so the refusal has to come from its empty pointer.
  inode.i_blocks += 80;  // a count that claims more blocks than the tree holds
  EXPECT_FALSE(map_file_block(m.fs, inode, 1040, &unmapped)) << "a zero pointer is never followed";
}

// The triple-indirect tree and the end of it, on a file system of 1 KiB blocks (p = 256).
TEST(FileMap, TripleIndirectAndTheLimit) {
  MemoryFs m(70000, 512, 0);
  ASSERT_TRUE(m.ready);
  const std::uint64_t p = 256;
  // One pointer block over 256 data blocks, then 65536 data blocks under 256 single-indirect
  // blocks and one double-indirect block: 12 + 257 + 65793 = 66062 blocks held.
  const std::uint64_t full_double = 12 + (p + 1) + (p * p + p + 1);
  Ext2Inode inode{};
  // No tree is built. i_blocks alone, at 2 sectors per 1 KiB block, makes the next append land on
  // file block 12 + 256 + 65536 = 65804, the first of the triple-indirect range.
  inode.i_blocks = static_cast<std::uint32_t>(full_double * 2);
  std::uint32_t block = 0;
  ASSERT_TRUE(allocate_block(m.fs, 0, &block));
  // Read after the data block was taken, so the drop of 3 below is the indirect blocks alone.
  const std::uint32_t free_before = m.image.s_free_blocks_count;
  ASSERT_TRUE(append_file_block(m.fs, inode, block));
  EXPECT_NE(inode.i_block[kExt2TindBlock], 0u);
  EXPECT_EQ(inode.i_blocks, full_double * 2 + 3 * 2) << "triple, double and single indirect blocks";
  EXPECT_EQ(m.image.s_free_blocks_count, free_before - 3);
  // The data block's own 2 sectors. Without them the count would end on a pointer block and file
  // block 65804 would not count as held.
  inode.i_blocks += 2;
  std::uint32_t found = 0;
  ASSERT_TRUE(map_file_block(m.fs, inode, 12 + p + p * p, &found));
  EXPECT_EQ(found, block);

  const std::uint64_t full = full_double + (p * p * p + p * p + p + 1);
  inode.i_blocks = static_cast<std::uint32_t>(full * 2);
  m.script.clear_records();
  EXPECT_FALSE(append_file_block(m.fs, inode, block)) << "a full file cannot grow";
  EXPECT_TRUE(writes_of(m.script).empty());
}

TEST(FileMap, SplitReadAndWrite) {
  MemoryFs m(262144);
  ASSERT_TRUE(m.ready);
  ASSERT_TRUE(zero_inode_tables(m.fs));
  Ext2Inode inode{};
  // The two blocks are not neighbours on disk, so a range over both has to come back as two
  // pieces. From offset 100 the first piece has 4096 - 100 = 3996 bytes and the second 5000 - 3996
  // = 1004.
  inode.i_block[0] = 5000;
  inode.i_block[1] = 7000;
  inode.i_blocks = 16;
  inode.i_size = 8192;
  std::vector<RangePiece> pieces;
  ASSERT_EQ(split_file_range(m.fs, inode, 100, 5000, &pieces), 2u);
  EXPECT_EQ(pieces[0].disk_offset, 5000 * kBlock + 100);
  EXPECT_EQ(pieces[0].buffer_offset, 0u);
  EXPECT_EQ(pieces[0].length, 3996u);
  EXPECT_EQ(pieces[1].disk_offset, 7000 * kBlock);
  EXPECT_EQ(pieces[1].buffer_offset, 3996u);
  EXPECT_EQ(pieces[1].length, 1004u);
  EXPECT_EQ(split_file_range(m.fs, inode, 8192, 10, &pieces), 0u) << "offset at i_size";
  EXPECT_EQ(split_file_range(m.fs, inode, 4096, 0, &pieces), 0u) << "empty range at a block boundary";
  // An empty range in the middle of a block still yields one piece, of length 0, unlike the one at
  // the boundary, so a nonzero piece count does not mean there are bytes to move.
  ASSERT_EQ(split_file_range(m.fs, inode, 4100, 0, &pieces), 1u);
  EXPECT_EQ(pieces[0].length, 0u);

  // A write inside the blocks takes none, raises i_size only past it, and reads back.
  inode.i_size = 5000;
  ASSERT_TRUE(write_inode(m.fs, 12, inode));
  const std::uint32_t free_before = m.image.s_free_blocks_count;
  std::vector<std::uint8_t> data(3000), back(3000);
  // The pattern repeats after 256 bytes. The write splits into 96 and 2904 bytes at the block
  // boundary, so a second piece taken from the wrong place in the buffer shows up unless it is off
  // by a multiple of 256.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  std::uint32_t moved = 0;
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

// offset must be the start of a record. The pointer reaches into the vector's own bytes, so it is
// valid only while the vector keeps its storage, and reading another block into the same buffer
// changes what it shows.
const Ext2DirEntry* entry_in(const std::vector<std::uint8_t>& block, std::uint32_t offset) {
  return reinterpret_cast<const Ext2DirEntry*>(block.data() + offset);
}

// Names on disk have no terminating zero, so the length has to come from name_len.
std::string name_of(const Ext2DirEntry* e) { return std::string(ext2_dir_entry_name(e), e->name_len); }

// googletest builds a new fixture for each test, so each starts from a fresh file system with
// zeroed inode tables. A failed ASSERT in SetUp keeps the test body from running.
class SpecialInodes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m.ready);
    ASSERT_TRUE(zero_inode_tables(m.fs));
  }
  MemoryFs m{262144};
};

TEST_F(SpecialInodes, RootLostFoundReservedAndBadBlocks) {
  const std::uint32_t free_inodes = m.image.s_free_inodes_count;
  // The root comes first because create_lost_found links its entry into it.
  ASSERT_TRUE(create_root_dir(m.fs));
  ASSERT_TRUE(create_lost_found(m.fs));
  ASSERT_TRUE(reserve_inodes(m.fs));
  ASSERT_TRUE(create_badblocks_inode(m.fs));
  // create_lost_found sets this and leaves it set. The root was made before that and has mode
  // 0777, while lost+found gets 0777 & ~077 = 0700.
  EXPECT_EQ(m.fs.umask, 077u);

  Ext2Inode root, lost, bad;
  ASSERT_TRUE(read_inode(m.fs, 2, &root));
  ASSERT_TRUE(read_inode(m.fs, 11, &lost));
  ASSERT_TRUE(read_inode(m.fs, 1, &bad));
  EXPECT_EQ(root.i_mode, 040777);
  // One link each from the root's own "." and "..", and one from ".." in lost+found.
  EXPECT_EQ(root.i_links_count, 3);
  EXPECT_EQ(root.i_uid, 0);
  EXPECT_EQ(lost.i_mode, 040700);
  EXPECT_EQ(lost.i_size, 16384u);
  EXPECT_EQ(lost.i_blocks, 32u);
  EXPECT_EQ(bad.i_mode, 0);
  EXPECT_EQ(bad.i_links_count, 0);
  EXPECT_NE(bad.i_ctime, 0u);

  // Root takes the lowest free block, lost+found the next four, in order.
  const std::uint32_t first_free = 4 + 1024;
  EXPECT_EQ(root.i_block[0], first_free);
  for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(lost.i_block[k], first_free + 1 + k);

  // The split of "..": "." 12, ".." 12, "lost+found" at 24 with the rest.
  std::vector<std::uint8_t> block(kBlock);
  ASSERT_TRUE(read_block(m.fs, root.i_block[0], block.data()));
  struct {
    std::uint32_t at, ino, rec_len;
    const char* name;
  } records[] = {{0, 2, 12, "."}, {12, 2, 12, ".."}, {24, 11, 4072, "lost+found"}};
  for (const auto& r : records) {
    EXPECT_EQ(entry_in(block, r.at)->inode, r.ino) << r.name;
    EXPECT_EQ(entry_in(block, r.at)->rec_len, r.rec_len) << r.name;
    EXPECT_EQ(entry_in(block, r.at)->file_type, kExt2FtDir) << r.name;
    EXPECT_EQ(name_of(entry_in(block, r.at)), r.name);
  }
  ASSERT_TRUE(read_block(m.fs, lost.i_block[0], block.data()));
  EXPECT_EQ(entry_in(block, 0)->inode, 11u);
  EXPECT_EQ(entry_in(block, 12)->inode, 2u);
  // Records must cover the whole of a directory block, so an empty block holds one record of inode
  // 0 that is as long as the block.
  for (std::uint32_t k = 1; k < 4; ++k) {
    ASSERT_TRUE(read_block(m.fs, lost.i_block[k], block.data()));
    EXPECT_EQ(entry_in(block, 0)->inode, 0u);
    EXPECT_EQ(entry_in(block, 0)->rec_len, kBlock);
  }

  for (std::uint32_t i = 1; i <= 12; ++i) EXPECT_EQ(bitmap_test(*m.fs.inode_map, i), i <= 11) << i;
  // Inodes 1 to 11 are counted once each, although the root and lost+found were taken before
  // reserve_inodes ran.
  EXPECT_EQ(m.image.s_free_inodes_count, free_inodes - 11);
  EXPECT_EQ(m.fs.group_desc[0].bg_free_inodes_count, 32768 - 11);
  EXPECT_EQ(m.fs.group_desc[0].bg_used_dirs_count, 2);
}

// First fit: an in-use record splits when its own need plus the new one fit exactly.
TEST_F(SpecialInodes, LinkSplitsTheFirstRecordWithRoom) {
  ASSERT_TRUE(create_root_dir(m.fs));
  Ext2Inode root;
  ASSERT_TRUE(read_inode(m.fs, 2, &root));
  // Record a needs 8 + 1 bytes, rounded up to 12, and the new entry 8 + 10, rounded up to 20. A
  // length of 32 holds both exactly and a is cut to 12; 28 is 4 bytes short, so the entry goes
  // behind b at 28 + 12 = 40 and takes the rest of the block.
  for (std::uint32_t first_len : {32u, 28u}) {
    std::vector<std::uint8_t> block(kBlock, 0);
    auto* a = reinterpret_cast<Ext2DirEntry*>(block.data());
    a->inode = 5;
    a->rec_len = static_cast<std::uint16_t>(first_len);
    a->name_len = 1;
    ext2_dir_entry_name(a)[0] = 'a';
    auto* b = reinterpret_cast<Ext2DirEntry*>(block.data() + first_len);
    b->inode = 6;
    b->rec_len = static_cast<std::uint16_t>(kBlock - first_len);
    b->name_len = 1;
    ext2_dir_entry_name(b)[0] = 'b';
    ASSERT_TRUE(write_block(m.fs, root.i_block[0], block.data()));
    ASSERT_TRUE(link_entry(m.fs, 2, 12, kExt2FtDir, "lost+found"));
    ASSERT_TRUE(read_block(m.fs, root.i_block[0], block.data()));
    const std::uint32_t at = first_len == 32 ? 12 : first_len + 12;
    EXPECT_EQ(entry_in(block, at)->inode, 12u) << first_len;
    EXPECT_EQ(name_of(entry_in(block, at)), "lost+found");
    EXPECT_EQ(entry_in(block, at)->rec_len, first_len == 32 ? 20u : kBlock - at);
    EXPECT_EQ(entry_in(block, 0)->rec_len, first_len == 32 ? 12u : first_len);
  }
  Ext2Inode after;
  ASSERT_TRUE(read_inode(m.fs, 2, &after));
  // The whole inode is compared, so the link count is unchanged too, even though the entry is a
  // directory; link_entry leaves raising it to other code.
  EXPECT_EQ(std::memcmp(&after, &root, sizeof root), 0) << "linking never grows the directory";

  // Sixteen records that each need exactly their length leave no room at all.
  std::vector<std::uint8_t> full(kBlock, 0);
  // A name of 245 bytes needs 8 + 245 = 253, rounded up to 256, so none of the 16 records has a
  // byte to give to "x", which needs 12.
  for (std::uint32_t at = 0; at < kBlock; at += 256) {
    auto* e = reinterpret_cast<Ext2DirEntry*>(full.data() + at);
    e->inode = 20 + at / 256;
    e->rec_len = 256;
    e->name_len = 245;
  }
  ASSERT_TRUE(write_block(m.fs, root.i_block[0], full.data()));
  EXPECT_FALSE(link_entry(m.fs, 2, 12, kExt2FtDir, "x"));
  std::vector<std::uint8_t> back(kBlock);
  ASSERT_TRUE(read_block(m.fs, root.i_block[0], back.data()));
  EXPECT_EQ(back, full);
}

TEST_F(SpecialInodes, NoFileTypeFeatureAndFailedMkdir) {
  // This has to be cleared before the root is made, since the feature decides whether the type
  // byte is filled in when a record is written.
  m.image.s_feature_incompat = 0;
  ASSERT_TRUE(create_root_dir(m.fs));
  Ext2Inode root;
  ASSERT_TRUE(read_inode(m.fs, 2, &root));
  std::vector<std::uint8_t> block(kBlock);
  ASSERT_TRUE(read_block(m.fs, root.i_block[0], block.data()));
  EXPECT_EQ(entry_in(block, 0)->file_type, 0);
  EXPECT_EQ(entry_in(block, 12)->file_type, 0);

  // make_directory failing records nothing, and the umask is set before the attempt.
  const std::uint32_t free_blocks = m.image.s_free_blocks_count, free_inodes = m.image.s_free_inodes_count;
  m.script.fail_from(DeviceOp::Write, m.script.count(DeviceOp::Write) + 1);
  EXPECT_FALSE(create_lost_found(m.fs));
  EXPECT_EQ(m.fs.umask, 077u);
  EXPECT_EQ(m.image.s_free_blocks_count, free_blocks);
  EXPECT_EQ(m.image.s_free_inodes_count, free_inodes);
  EXPECT_FALSE(bitmap_test(*m.fs.inode_map, 11));
}

}  // namespace
}  // namespace kelvorn::test
