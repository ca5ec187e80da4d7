// SPDX-License-Identifier: GPL-3.0-or-later
// Inode records and allocation: location of every record, neighbours left
// alone, the searches with their wrap-around, allocation and the free counts,
// and failures that leave bitmaps and counts as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ext2/inode.h"
#include "ext2_test_fs.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"

namespace kelvorn::test {
namespace {

constexpr std::uint64_t kWindow = 65536;
constexpr std::uint64_t kFsBytes = 512ull * 1024 * 1024;  // 131,072 blocks, 4 groups of 32,768 inodes

// Everything allocation touches in memory, to prove a failure left it alone.
struct Snapshot {
  std::vector<std::uint8_t> blocks, inodes, descriptors;
  std::uint32_t free_blocks, free_inodes;

  explicit Snapshot(const Ext2Fs& fs)
      : blocks(fs.block_map->bits.get(), fs.block_map->bits.get() + bitmap_bytes(*fs.block_map)),
        inodes(fs.inode_map->bits.get(), fs.inode_map->bits.get() + bitmap_bytes(*fs.inode_map)),
        descriptors(reinterpret_cast<const std::uint8_t*>(fs.group_desc.get()),
                    reinterpret_cast<const std::uint8_t*>(fs.group_desc.get()) + fs.desc_blocks * kBlock),
        free_blocks(fs.super->s_free_blocks_count),
        free_inodes(fs.super->s_free_inodes_count) {}
  bool operator==(const Snapshot&) const = default;
};

class InodeTest : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t_.init(kFsBytes));
    disk_ = std::make_unique<MemoryDevice>(kWindow + kFsBytes + kWindow, GetParam(), true,
                                           MemoryDevice::Background::Pattern);
    faults_ = std::make_unique<FaultDevice>(*disk_, script_);
    t_.attach(*faults_, GetParam(), kWindow);
    t_.place_tables();
    ipg_ = sb().s_inodes_per_group;
  }
  Ext2SuperBlock& sb() { return t_.image; }
  Ext2Fs& fs() { return t_.fs; }
  std::uint64_t record_offset(std::uint32_t group, std::uint32_t index) const {
    return t_.block_offset(t_.fs.group_desc[group].bg_inode_table) + std::uint64_t{index} * 128;
  }
  // Marks every inode from `first` to `last` in use.
  void mark_inodes(std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t i = first; i <= last; ++i) bitmap_mark(*fs().inode_map, i);
  }
  void clear_block_bitmap() { std::memset(fs().block_map->bits.get(), 0, bitmap_bytes(*fs().block_map)); }
  void mark_blocks(std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t b = first; b <= last; ++b) bitmap_mark(*fs().block_map, b);
  }

  TestFs t_;
  std::unique_ptr<MemoryDevice> disk_;
  FaultScript script_;
  std::unique_ptr<FaultDevice> faults_;
  std::uint32_t ipg_ = 0;
};

TEST_P(InodeTest, LocatesEveryRecord) {
  struct Case {
    std::uint32_t inode;
    bool valid;
    std::uint32_t group, index;
  };
  const std::uint32_t count = sb().s_inodes_count;
  const Case cases[] = {{0, false, 0, 0},           {count + 1, false, 0, 0},  {0xFFFFFFFFu, false, 0, 0},
                        {1, true, 0, 0},            {2, true, 0, 1},           {ipg_, true, 0, ipg_ - 1},
                        {ipg_ + 1, true, 1, 0},     {3 * ipg_, true, 2, ipg_ - 1}, {3 * ipg_ + 1, true, 3, 0},
                        {count, true, 3, ipg_ - 1}};
  for (const Case& c : cases) {
    std::uint64_t offset = 123;
    EXPECT_EQ(locate_inode(fs(), c.inode, &offset), c.valid) << c.inode;
    EXPECT_EQ(offset, c.valid ? record_offset(c.group, c.index) : 0) << c.inode;
    if (c.valid) {
      EXPECT_EQ(inode_group(fs(), c.inode), c.group) << c.inode;
    }
  }
}

TEST_P(InodeTest, OutOfRangeNumbersAndBlocksTouchNothing) {
  Ext2Inode record{};
  std::vector<std::uint8_t> block(kBlock);
  EXPECT_FALSE(read_inode(fs(), 0, &record));
  EXPECT_FALSE(write_inode(fs(), 0, record));
  EXPECT_FALSE(write_inode(fs(), sb().s_inodes_count + 1, record));
  EXPECT_FALSE(read_block(fs(), sb().s_blocks_count, block.data()));
  EXPECT_FALSE(write_block(fs(), sb().s_blocks_count, block.data()));
  EXPECT_FALSE(write_block(fs(), 0xFFFFFFFFu, block.data()));
  // A group whose inode table is not placed yet would put the record over block 0.
  fs().group_desc[1].bg_inode_table = 0;
  EXPECT_FALSE(write_inode(fs(), ipg_ + 5, record));
  EXPECT_TRUE(script_.records().empty());
}

TEST_P(InodeTest, WritingOneInodeLeavesItsNeighbours) {
  Ext2Inode record{};
  record.i_mode = kExt2SIfDir | 0755;
  record.i_links_count = 2;
  record.i_size = 4096;
  record.i_block[0] = 1234;
  record.osd2[11] = 0x7E;
  std::vector<std::uint8_t> before(3 * 128), after(3 * 128);
  disk_->peek(kWindow + record_offset(0, 0), before.data(), before.size());
  ASSERT_TRUE(write_inode(fs(), 2, record));
  disk_->peek(kWindow + record_offset(0, 0), after.data(), after.size());
  EXPECT_EQ(0, std::memcmp(before.data(), after.data(), 128));               // inode 1
  EXPECT_EQ(0, std::memcmp(before.data() + 256, after.data() + 256, 128));   // inode 3
  EXPECT_EQ(0, std::memcmp(after.data() + 128, &record, 128));
  const std::uint64_t at = kWindow + record_offset(0, 1);
  EXPECT_EQ(disk_->first_changed(0, at), at);
  EXPECT_EQ(disk_->first_changed(at + 128, kWindow + kFsBytes + kWindow), kWindow + kFsBytes + kWindow);
  Ext2Inode back{};
  ASSERT_TRUE(read_inode(fs(), 2, &back));
  EXPECT_EQ(0, std::memcmp(&back, &record, 128));
  EXPECT_EQ(back.i_block[0], 1234u);
}

TEST_P(InodeTest, FreeInodeSearch) {
  std::uint32_t ino = 0;
  mark_inodes(1, 2);
  ASSERT_TRUE(find_free_inode(fs(), 0, &ino));
  EXPECT_EQ(ino, 11u);  // never below the first usable inode
  ASSERT_TRUE(find_free_inode(fs(), 2, &ino));
  EXPECT_EQ(ino, 11u);
  mark_inodes(3, 10);
  ASSERT_TRUE(find_free_inode(fs(), 2, &ino));
  EXPECT_EQ(ino, 11u);
  // A directory in group 3 starts the search at group 3's first inode.
  ASSERT_TRUE(find_free_inode(fs(), 3 * ipg_ + 7, &ino));
  EXPECT_EQ(ino, 3 * ipg_ + 1);
  // Group 3 full: the search wraps to the first usable inode.
  mark_inodes(3 * ipg_ + 1, sb().s_inodes_count);
  ASSERT_TRUE(find_free_inode(fs(), 3 * ipg_ + 7, &ino));
  EXPECT_EQ(ino, 11u);
  // Only one inode free, just below the start: found after the whole way round.
  mark_inodes(11, 3 * ipg_);
  bitmap_unmark(*fs().inode_map, 3 * ipg_);
  ASSERT_TRUE(find_free_inode(fs(), 3 * ipg_ + 7, &ino));
  EXPECT_EQ(ino, 3 * ipg_);
  // Nothing free from the first usable inode on (3 to 10 free do not count).
  bitmap_mark(*fs().inode_map, 3 * ipg_);
  for (std::uint32_t i = 3; i <= 10; ++i) bitmap_unmark(*fs().inode_map, i);
  const Snapshot before(fs());
  EXPECT_FALSE(find_free_inode(fs(), 0, &ino));
  EXPECT_FALSE(find_free_inode(fs(), 3 * ipg_ + 7, &ino));
  EXPECT_FALSE(find_free_inode(fs(), 0xFFFFFFFFu, &ino));  // a hint past the end does not hang
  EXPECT_EQ(Snapshot(fs()), before);
}

TEST_P(InodeTest, FreeBlockSearch) {
  std::uint32_t b = 0;
  clear_block_bitmap();
  mark_blocks(0, 9);
  for (std::uint32_t goal : {0u, sb().s_blocks_count.get(), 0xFFFFFFFFu}) {
    ASSERT_TRUE(find_free_block(fs(), goal, &b));
    EXPECT_EQ(b, 10u) << goal;
  }
  ASSERT_TRUE(find_free_block(fs(), 5, &b));
  EXPECT_EQ(b, 10u);
  // Wraps from the last block to the first.
  mark_blocks(100000, sb().s_blocks_count - 1);
  ASSERT_TRUE(find_free_block(fs(), 120000, &b));
  EXPECT_EQ(b, 10u);
  ASSERT_TRUE(find_free_block(fs(), sb().s_blocks_count - 1, &b));
  EXPECT_EQ(b, 10u);
  mark_blocks(0, sb().s_blocks_count - 1);
  EXPECT_FALSE(find_free_block(fs(), 0, &b));
  EXPECT_FALSE(find_free_block(fs(), 5000, &b));
  fs().block_map.reset();
  EXPECT_FALSE(find_free_block(fs(), 0, &b));
}

TEST_P(InodeTest, FreeRunSearch) {
  const std::uint32_t last = sb().s_blocks_count - 1;
  Ext2Bitmap& map = *fs().block_map;
  std::uint32_t b = 0;
  clear_block_bitmap();
  mark_blocks(0, 4);
  // Count 0 is count 1.
  ASSERT_TRUE(find_free_block_run(fs(), 0, 0, 0, nullptr, &b));
  EXPECT_EQ(b, 5u);
  ASSERT_TRUE(find_free_block_run(fs(), 0, 0, 1, nullptr, &b));
  EXPECT_EQ(b, 5u);
  // A run that would reach past the last block is not tried: restart at the first block.
  ASSERT_TRUE(find_free_block_run(fs(), last - 2, 0, 4, nullptr, &b));
  EXPECT_EQ(b, 5u);
  ASSERT_TRUE(find_free_block_run(fs(), last - 3, 0, 4, nullptr, &b));
  EXPECT_EQ(b, last - 3);
  // A run needing space: skips a gap that is too short.
  bitmap_mark(map, 8);
  ASSERT_TRUE(find_free_block_run(fs(), 5, 40000, 4, nullptr, &b));
  EXPECT_EQ(b, 9u);
  // The stop point ends the search; the start just below it is the last tried.
  mark_blocks(5, 199);
  EXPECT_FALSE(find_free_block_run(fs(), 5, 197, 3, nullptr, &b));
  bitmap_unmark(map, 196);
  bitmap_unmark(map, 197);
  bitmap_unmark(map, 198);
  ASSERT_TRUE(find_free_block_run(fs(), 5, 197, 3, nullptr, &b));
  EXPECT_EQ(b, 196u);
  // A bitmap of the caller's is searched instead of the context's.
  Ext2Bitmap own;
  own.start = 0;
  own.end = own.real_end = sb().s_blocks_count - 1;
  own.bits = std::make_unique<std::uint8_t[]>(bitmap_bytes(own));
  ASSERT_TRUE(find_free_block_run(fs(), 0, 0, 1, &own, &b));
  EXPECT_EQ(b, 0u);
  // No run anywhere, and stop points the search never reaches: it ends, with false.
  mark_blocks(0, last);
  const Snapshot before(fs());
  EXPECT_FALSE(find_free_block_run(fs(), 0, 0, 1, nullptr, &b));
  EXPECT_FALSE(find_free_block_run(fs(), last, 0, 8, nullptr, &b));
  EXPECT_FALSE(find_free_block_run(fs(), 10, 0xFFFFFFFFu, 1, nullptr, &b));
  EXPECT_FALSE(find_free_block_run(fs(), 10, 0, sb().s_blocks_count + 1, nullptr, &b));
  EXPECT_EQ(Snapshot(fs()), before);
}

TEST_P(InodeTest, AllocateBlockZeroFillsAndCounts) {
  const std::uint32_t free_blocks = sb().s_free_blocks_count;
  const std::uint32_t group_free = fs().group_desc[1].bg_free_blocks_count;
  const std::uint32_t goal = 32768 + 2000;
  std::vector<std::uint8_t> junk(kBlock, 0xEE);
  disk_->poke(kWindow + t_.block_offset(goal), junk.data(), kBlock);
  std::uint32_t b = 0;
  ASSERT_TRUE(allocate_block(fs(), goal, &b));
  EXPECT_EQ(b, goal);
  std::vector<std::uint8_t> back(kBlock, 1);
  ASSERT_TRUE(read_block(fs(), b, back.data()));
  EXPECT_EQ(back, std::vector<std::uint8_t>(kBlock, 0));
  EXPECT_TRUE(bitmap_test(*fs().block_map, b));
  EXPECT_EQ(fs().group_desc[1].bg_free_blocks_count, group_free - 1);
  EXPECT_EQ(sb().s_free_blocks_count, free_blocks - 1);
  // The next allocation from the same goal takes the next block.
  ASSERT_TRUE(allocate_block(fs(), goal, &b));
  EXPECT_EQ(b, goal + 1);
  // Released: the counts come back.
  update_block_usage(fs(), goal, -1);
  update_block_usage(fs(), goal + 1, -1);
  EXPECT_FALSE(bitmap_test(*fs().block_map, goal));
  EXPECT_EQ(fs().group_desc[1].bg_free_blocks_count, group_free);
  EXPECT_EQ(sb().s_free_blocks_count, free_blocks);
}

TEST_P(InodeTest, AllocationFailuresChangeNothing) {
  std::uint32_t b = 0;
  {
    // The zero write fails (an error and a short write): the block stays free.
    for (Fault fault : {Fault::Error, Fault::Short}) {
      FaultScript script;
      FaultDevice device(*disk_, script);
      t_.reattach(device);
      script.fail(DeviceOp::Write, 1, fault);
      const Snapshot before(fs());
      EXPECT_FALSE(allocate_block(fs(), 0, &b));
      EXPECT_EQ(Snapshot(fs()), before);
    }
    t_.reattach(*faults_);
  }
  // No block free at all.
  mark_blocks(0, sb().s_blocks_count - 1);
  const Snapshot full(fs());
  EXPECT_FALSE(allocate_block(fs(), 0, &b));
  EXPECT_EQ(Snapshot(fs()), full);
  EXPECT_EQ(script_.count(DeviceOp::Write), 0);
}

TEST_P(InodeTest, AllocateLoadsAMissingBlockBitmap) {
  // Group 0's tables end at block 1027; two more blocks in use on disk only.
  mark_blocks(1028, 1029);
  ASSERT_TRUE(write_bitmaps(fs()));
  fs().block_map.reset();
  std::uint32_t b = 0;
  ASSERT_TRUE(allocate_block(fs(), 0, &b));
  EXPECT_EQ(b, 1030u);
  ASSERT_NE(fs().block_map, nullptr);
  // A failed load fails the allocation and leaves no half-read bitmap behind.
  fs().block_map.reset();
  const std::uint32_t free_blocks = sb().s_free_blocks_count;
  script_.fail(DeviceOp::Read, script_.count(DeviceOp::Read) + 2);
  EXPECT_FALSE(allocate_block(fs(), 0, &b));
  EXPECT_EQ(fs().block_map, nullptr);
  EXPECT_EQ(sb().s_free_blocks_count, free_blocks);
}

TEST_P(InodeTest, InodeUsageCounts) {
  const std::uint32_t n = 2 * ipg_ + 17;
  Ext2GroupDesc& desc = fs().group_desc[2];
  const std::uint32_t free_inodes = sb().s_free_inodes_count;
  update_inode_usage(fs(), n, +1, true);
  EXPECT_TRUE(bitmap_test(*fs().inode_map, n));
  EXPECT_EQ(desc.bg_free_inodes_count, ipg_ - 1);
  EXPECT_EQ(desc.bg_used_dirs_count, 1);
  EXPECT_EQ(sb().s_free_inodes_count, free_inodes - 1);
  update_inode_usage(fs(), n, -1, true);
  EXPECT_FALSE(bitmap_test(*fs().inode_map, n));
  EXPECT_EQ(desc.bg_free_inodes_count, ipg_);
  EXPECT_EQ(desc.bg_used_dirs_count, 0);
  EXPECT_EQ(sb().s_free_inodes_count, free_inodes);
  update_inode_usage(fs(), 3, +1, false);
  EXPECT_EQ(fs().group_desc[0].bg_used_dirs_count, 0);
  EXPECT_EQ(fs().group_desc[0].bg_free_inodes_count, ipg_ - 1);
  // Numbers outside the file system change nothing.
  const Snapshot before(fs());
  update_inode_usage(fs(), 0, +1, true);
  update_inode_usage(fs(), sb().s_inodes_count + 1, +1, true);
  update_block_usage(fs(), sb().s_blocks_count, +1);
  update_block_usage(fs(), 0xFFFFFFFFu, -1);
  EXPECT_EQ(Snapshot(fs()), before);
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, InodeTest, ::testing::Values(512u, 4096u),
                         [](const auto& info) { return "Sector" + std::to_string(info.param); });

}  // namespace
}  // namespace kelvorn::test
