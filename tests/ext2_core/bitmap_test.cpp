// SPDX-License-Identifier: GPL-3.0-or-later
// Block and inode bitmaps: bounds, bit order, writing with trailing ones (on
// disk only) and reading back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "ext2/ext2_bitmap.h"
#include "ext2_test_fs.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"

namespace kelvorn::test {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

TEST(Bitmap, BoundsOfBothBitmaps) {
  struct Case {
    std::uint64_t bytes;
    std::uint32_t block_end, block_real_end, inode_end;
  };
  const Case cases[] = {{1024 * MiB, 262143, 262143, 262144}, {4000 * MiB, 1023999, 1048575, 1024000}};
  for (const Case& c : cases) {
    TestFs t;
    ASSERT_TRUE(t.init(c.bytes));
    const Ext2Bitmap& blocks = *t.fs.block_map;
    const Ext2Bitmap& inodes = *t.fs.inode_map;
    EXPECT_EQ(blocks.start, 0u);
    EXPECT_EQ(blocks.end, c.block_end);
    EXPECT_EQ(blocks.real_end, c.block_real_end);
    EXPECT_EQ(bitmap_bytes(blocks), (c.block_real_end + 1) / 8);
    EXPECT_EQ(inodes.start, 1u);
    EXPECT_EQ(inodes.end, c.inode_end);
    EXPECT_EQ(inodes.real_end, c.inode_end);
  }
}

TEST(Bitmap, MarkTestAndRangeRules) {
  TestFs t;
  ASSERT_TRUE(t.init(4000 * MiB));
  Ext2Bitmap& blocks = *t.fs.block_map;
  Ext2Bitmap& inodes = *t.fs.inode_map;
  // Inode 1 is bit 0 of byte 0; inode 32,001 starts the second group's bytes.
  ASSERT_TRUE(bitmap_mark(inodes, 1));
  ASSERT_TRUE(bitmap_mark(inodes, 32001));
  EXPECT_EQ(inodes.bits[0], 0x01);
  EXPECT_EQ(inodes.bits[4000], 0x01);
  // One past the last block lies inside the array but does not exist.
  EXPECT_FALSE(bitmap_mark(blocks, 1024000));
  EXPECT_FALSE(bitmap_test(blocks, 1024000));
  EXPECT_FALSE(bitmap_unmark(blocks, 1024000));
  EXPECT_FALSE(bitmap_mark(inodes, 0));
  EXPECT_FALSE(bitmap_mark(inodes, 1024001));
  // Outside [start, real_end] counts as in use.
  EXPECT_TRUE(bitmap_test(inodes, 0));
  EXPECT_TRUE(bitmap_test(blocks, 1048576));
  // Mark, test, unmark.
  EXPECT_TRUE(bitmap_mark(blocks, 1023999));
  EXPECT_TRUE(bitmap_test(blocks, 1023999));
  EXPECT_TRUE(bitmap_unmark(blocks, 1023999));
  EXPECT_FALSE(bitmap_test(blocks, 1023999));
  // Ranges: empty ranges are clear; the first set bit or a bit past real_end ends it.
  bitmap_mark(blocks, 500000);
  EXPECT_TRUE(bitmap_range_clear(blocks, 500000, 0));
  EXPECT_TRUE(bitmap_range_clear(blocks, 500000, -5));
  EXPECT_TRUE(bitmap_range_clear(blocks, 499990, 10));
  EXPECT_FALSE(bitmap_range_clear(blocks, 499990, 11));
  EXPECT_TRUE(bitmap_range_clear(blocks, 1048570, 6));
  EXPECT_FALSE(bitmap_range_clear(blocks, 1048570, 7));
  EXPECT_FALSE(bitmap_range_clear(blocks, 0xFFFFFFF0u, 100));
  // Long ranges: a set bit found as a leading bit, inside a whole byte, or as a trailing bit.
  bitmap_mark(blocks, 600013);
  for (const auto& [first, count, clear] : std::vector<std::tuple<std::uint32_t, std::int64_t, bool>>{
           {600013, 1, false}, {599990, 100, false}, {600001, 13, false}, {600001, 12, true},
           {600014, 1000, true}, {600011, 3, false}, {599000, 1013, true}}) {
    EXPECT_EQ(bitmap_range_clear(blocks, first, count), clear) << first << " +" << count;
  }
}

// A range marks what marking each of its items marks: bits inside partial
// bytes at either end, whole bytes between, and nothing outside [start, end].
TEST(Bitmap, RangeMarksAsEachItsItems) {
  TestFs a, b;
  ASSERT_TRUE(a.init(4000 * MiB));
  ASSERT_TRUE(b.init(4000 * MiB));
  Ext2Bitmap& range = *a.fs.block_map;
  Ext2Bitmap& single = *b.fs.block_map;
  const std::uint32_t last = range.end;  // 1,023,999; the array goes on to 1,048,575
  for (const auto& [first, count] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {0, 1}, {3, 2}, {5, 20}, {64, 512}, {1001, 7}, {4100, 8000}, {last - 10, 40}, {last + 1, 5}, {77, 0}}) {
    bitmap_mark_range(range, first, count);
    for (std::uint64_t x = first; x < std::uint64_t{first} + count; ++x) bitmap_mark(single, static_cast<std::uint32_t>(x));
    ASSERT_EQ(std::memcmp(range.bits.get(), single.bits.get(), bitmap_bytes(range)), 0) << first << " +" << count;
  }
  EXPECT_TRUE(bitmap_test(range, last));
  EXPECT_FALSE(bitmap_test(range, last + 1)) << "past the end stays clear in memory";
}

TEST(Bitmap, AllocAndFree) {
  TestFs t;
  ASSERT_TRUE(t.init(1024 * MiB));
  free_block_bitmap(t.fs);
  free_inode_bitmap(t.fs);
  EXPECT_EQ(t.fs.block_map, nullptr);
  EXPECT_EQ(t.fs.inode_map, nullptr);
  free_block_bitmap(t.fs);  // safe when absent
  ASSERT_TRUE(alloc_block_bitmap(t.fs));
  ASSERT_TRUE(alloc_inode_bitmap(t.fs));
  for (std::uint32_t i = 0; i < bitmap_bytes(*t.fs.block_map); ++i) ASSERT_EQ(t.fs.block_map->bits[i], 0);
}

// A 4000 MiB file system (32 groups, the last one partial) on a memory disk.
class BitmapIo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t_.init(4000 * MiB));
    disk_ = std::make_unique<MemoryDevice>(kWindow + 4000 * MiB, 512, true, MemoryDevice::Background::Pattern);
    faults_ = std::make_unique<FaultDevice>(*disk_, script_);
    t_.attach(*faults_, 512, kWindow);
    t_.place_tables();
    for (std::uint32_t x = 5; x < 1024000; x += 7919) bitmap_mark(*t_.fs.inode_map, x);
    for (std::uint32_t x = 40000; x < 1024000; x += 6007) bitmap_mark(*t_.fs.block_map, x);
  }
  std::vector<std::uint8_t> block_on_disk(std::uint32_t block) const {
    std::vector<std::uint8_t> out(kBlock);
    disk_->peek(kWindow + std::uint64_t{block} * kBlock, out.data(), kBlock);
    return out;
  }
  static constexpr std::uint64_t kWindow = 32768;
  TestFs t_;
  std::unique_ptr<MemoryDevice> disk_;
  FaultScript script_;
  std::unique_ptr<FaultDevice> faults_;
};

TEST_F(BitmapIo, WrittenWithTrailingOnesAndReadBackWithout) {
  ASSERT_TRUE(write_bitmaps(t_.fs));
  // One write per group: its block bitmap and, in the next block, its inode bitmap.
  const auto writes = script_.writes();
  ASSERT_EQ(writes.size(), 32u);
  for (std::uint32_t g = 0; g < 32; ++g) {
    ASSERT_EQ(t_.fs.group_desc[g].bg_inode_bitmap, t_.fs.group_desc[g].bg_block_bitmap + 1);
    EXPECT_EQ(writes[g].position, kWindow + t_.block_offset(t_.fs.group_desc[g].bg_block_bitmap));
    EXPECT_EQ(writes[g].length, 2 * kBlock);
  }
  const Ext2Bitmap& blocks = *t_.fs.block_map;
  const Ext2Bitmap& inodes = *t_.fs.inode_map;
  // A full group: exactly its 4096 bytes of the array.
  auto full = block_on_disk(t_.fs.group_desc[2].bg_block_bitmap);
  EXPECT_EQ(0, std::memcmp(full.data(), blocks.bits.get() + 2 * 4096, 4096));
  // The last group: 8,192 real blocks, bits 8,192 to 32,767 set on disk only.
  auto last = block_on_disk(t_.fs.group_desc[31].bg_block_bitmap);
  EXPECT_EQ(0, std::memcmp(last.data(), blocks.bits.get() + 31 * 4096, 1024));
  for (std::uint32_t i = 1024; i < 4096; ++i) ASSERT_EQ(last[i], 0xFF) << i;
  for (std::uint32_t i = 31 * 4096 + 1024; i < 32 * 4096; ++i) ASSERT_EQ(blocks.bits[i], 0) << i;
  // Inode bitmap: 4,000 bytes per group, the last 96 bytes of the block are ones.
  auto ib = block_on_disk(t_.fs.group_desc[5].bg_inode_bitmap);
  EXPECT_EQ(0, std::memcmp(ib.data(), inodes.bits.get() + 5 * 4000, 4000));
  for (std::uint32_t i = 4000; i < 4096; ++i) ASSERT_EQ(ib[i], 0xFF) << i;

  // Read back: the same arrays, without the trailing ones.
  std::vector<std::uint8_t> block_bits(blocks.bits.get(), blocks.bits.get() + bitmap_bytes(blocks));
  std::vector<std::uint8_t> inode_bits(inodes.bits.get(), inodes.bits.get() + bitmap_bytes(inodes));
  free_block_bitmap(t_.fs);
  free_inode_bitmap(t_.fs);
  ASSERT_TRUE(read_bitmaps(t_.fs, true, true));
  EXPECT_EQ(std::vector<std::uint8_t>(t_.fs.block_map->bits.get(), t_.fs.block_map->bits.get() + block_bits.size()),
            block_bits);
  EXPECT_EQ(std::vector<std::uint8_t>(t_.fs.inode_map->bits.get(), t_.fs.inode_map->bits.get() + inode_bits.size()),
            inode_bits);
}

// Bitmaps that are not neighbours go as two writes, each into its own block.
TEST_F(BitmapIo, ApartBitmapsAreWrittenApart) {
  const std::uint32_t moved = t_.fs.group_desc[3].bg_inode_bitmap + 8;
  t_.fs.group_desc[3].bg_inode_bitmap = moved;
  ASSERT_TRUE(write_bitmaps(t_.fs));
  const auto writes = script_.writes();
  ASSERT_EQ(writes.size(), 33u);
  EXPECT_EQ(writes[3].length, kBlock);
  EXPECT_EQ(writes[4].position, kWindow + t_.block_offset(moved));
  EXPECT_EQ(0, std::memcmp(block_on_disk(moved).data(), t_.fs.inode_map->bits.get() + 3 * 4000, 4000));
  EXPECT_EQ(0, std::memcmp(block_on_disk(t_.fs.group_desc[3].bg_block_bitmap).data(),
                           t_.fs.block_map->bits.get() + 3 * 4096, 4096));
}

TEST_F(BitmapIo, UnplacedGroupIsSkippedAndReadsClear) {
  t_.fs.group_desc[4].bg_block_bitmap = 0;
  bitmap_mark(*t_.fs.block_map, 4 * 32768 + 100);
  t_.fs.inode_map.reset();  // only the block bitmap present
  ASSERT_TRUE(write_bitmaps(t_.fs));
  EXPECT_EQ(script_.writes().size(), 31u);
  ASSERT_TRUE(read_block_bitmap(t_.fs));
  EXPECT_FALSE(bitmap_test(*t_.fs.block_map, 4 * 32768 + 100));
  EXPECT_TRUE(bitmap_test(*t_.fs.block_map, 5 * 32768 + 2));  // group 5's bitmap block came back
  EXPECT_EQ(t_.fs.inode_map, nullptr);
}

TEST_F(BitmapIo, FailuresStopAndReleaseWhatWasAsked) {
  script_.fail(DeviceOp::Write, 3);
  EXPECT_FALSE(write_bitmaps(t_.fs));
  EXPECT_EQ(script_.writes().size(), 2u);  // groups 0 and 1 written, nothing after

  script_.fail(DeviceOp::Read, 10);
  EXPECT_FALSE(read_bitmaps(t_.fs, true, true));
  EXPECT_EQ(t_.fs.block_map, nullptr);
  EXPECT_EQ(t_.fs.inode_map, nullptr);
  // Nothing to write: the block bitmap writer refuses, the combined writer skips.
  EXPECT_FALSE(write_block_bitmaps(t_.fs));
  EXPECT_TRUE(write_bitmaps(t_.fs));
}

}  // namespace
}  // namespace kelvorn::test
