// SPDX-License-Identifier: GPL-3.0-or-later
// Superblock completion and group geometry for the partition sizes that
// matter: full groups, a partial last group kept or trimmed, the smallest file
// systems, and partitions too small to hold one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ext2/superblock.h"
#include "ext2_test_fs.h"
#include "base/clock.h"

namespace kelvorn::test {
namespace {

// Builds file-system contexts in memory for chosen partition sizes and compares the resulting
// superblock, group descriptors and bitmaps with numbers worked out by hand. Most tests go through
// TestFs::init, which presets the superblock image and then settles the geometry. The others call
// init_superblock, group_has_super, is_power_of or the descriptor-table functions directly with
// hand-set input. No disk is attached, so everything checked here is the state left in the context
// and its superblock image.
constexpr std::uint64_t MiB = 1024 * 1024;

struct GeometryCase {
  const char* name;
  std::uint64_t bytes;
  bool fits;
  std::uint32_t blocks;          // s_blocks_count after any trim
  std::uint32_t reserved;        // s_r_blocks_count (from the untrimmed count)
  std::uint32_t groups;
  std::uint32_t inodes_per_group;
  std::uint32_t inode_blocks;    // inode-table blocks per group
  // Group size less the inode table, two bitmaps and, where the group carries copies, the
  // superblock and one descriptor block. The last of 32 groups in FourThousandMiB has 8,192 blocks
  // and no copies, so 8192 - 1000 - 2 = 7190.
  std::uint32_t last_group_free; // free blocks of the last group
  std::uint32_t free_blocks;     // s_free_blocks_count, 0 = not given
};

// Reserved blocks are 5% rounded down, taken before any trim: PartialGroupTrimmed has 33,268
// blocks and reserves 1663, although only 32,768 remain. Inodes are rounded up to fill whole table
// blocks of 32: PartialGroupKept has 33,868 / 2 = 16,934 per group, which becomes 530 blocks or
// 16,960 inodes. Its last group keeps 1100 - 530 - 4 = 566 free blocks. At the lower limit, 56
// blocks leave 50 free and are accepted, while 55 are refused.
const GeometryCase kCases[] = {
    {"OneGiB", 1024 * MiB, true, 262144, 13107, 8, 32768, 1024, 31740, 253926},
    {"FourThousandMiB", 4000 * MiB, true, 1024000, 51200, 32, 32000, 1000, 7190, 0},
    {"PartialGroupTrimmed", (32768 + 500) * std::uint64_t{kBlock}, true, 32768, 1663, 1, 32768, 1024, 31740, 31740},
    {"PartialGroupKept", (32768 + 1100) * std::uint64_t{kBlock}, true, 33868, 1693, 2, 16960, 530, 566, 0},
    {"SmallestSingleGroup", 56 * std::uint64_t{kBlock}, true, 56, 2, 1, 64, 2, 50, 50},
    {"SingleGroupTooSmall", 55 * std::uint64_t{kBlock}, false, 0, 0, 0, 0, 0, 0, 0},
    {"InodesFillTheirTable", 600 * std::uint64_t{kBlock}, true, 600, 30, 1, 608, 19, 600 - 19 - 4, 0},
    {"UnderOneBlock", 4095, false, 0, 0, 0, 0, 0, 0, 0},
    {"ZeroBytes", 0, false, 0, 0, 0, 0, 0, 0, 0},
};

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, MatchesTheExpectedLayout) {
  const GeometryCase& c = GetParam();
  TestFs t;
  ASSERT_EQ(t.init(c.bytes), c.fits);
  const Ext2Fs& fs = t.fs;
  // A refused size must leave nothing allocated, and the remaining checks would dereference these
  // null pointers, so the case ends here.
  if (!c.fits) {
    EXPECT_EQ(fs.block_map, nullptr);
    EXPECT_EQ(fs.inode_map, nullptr);
    EXPECT_EQ(fs.group_desc, nullptr);
    return;
  }
  const Ext2SuperBlock& sb = t.image;
  EXPECT_EQ(sb.s_blocks_count, c.blocks);
  EXPECT_EQ(sb.s_r_blocks_count, c.reserved);
  EXPECT_EQ(fs.group_desc_count, c.groups);
  EXPECT_EQ(fs.desc_blocks, 1u);
  EXPECT_EQ(sb.s_inodes_per_group, c.inodes_per_group);
  EXPECT_EQ(fs.inode_blocks_per_group, c.inode_blocks);
  EXPECT_EQ(sb.s_inodes_count, c.inodes_per_group * c.groups);
  EXPECT_EQ(sb.s_free_inodes_count, sb.s_inodes_count);
  EXPECT_EQ(fs.group_desc[c.groups - 1].bg_free_blocks_count, c.last_group_free);
  // Zero skips only the comparison with a literal; the sum over all groups is still checked
  // against the superblock below.
  if (c.free_blocks != 0) {
    EXPECT_EQ(sb.s_free_blocks_count, c.free_blocks);
  }

  // Every group: counts add up, copies are reserved exactly where the sparse rule puts them.
  std::uint32_t free_sum = 0;
  for (std::uint32_t g = 0; g < fs.group_desc_count; ++g) {
    const Ext2GroupDesc& d = fs.group_desc[g];
    free_sum += d.bg_free_blocks_count;
    EXPECT_EQ(d.bg_free_inodes_count, c.inodes_per_group);
    EXPECT_EQ(d.bg_used_dirs_count, 0);
    // Bitmap and table locations are still unset at this stage, although the free counts already
    // leave room for them. Only the superblock and descriptor copies are marked in the block
    // bitmap, which is why block gb + 2 must read as clear.
    EXPECT_EQ(d.bg_block_bitmap, 0u);
    EXPECT_EQ(d.bg_inode_table, 0u);
    const std::uint32_t gb = g * 32768;
    // The expectation comes from the same function the library offers, so this proves only that
    // the bitmap agrees with it; SparseSuperRule pins down the rule itself.
    const bool copy = group_has_super(sb, g);
    EXPECT_EQ(bitmap_test(*fs.block_map, gb), copy) << "group " << g;
    EXPECT_EQ(bitmap_test(*fs.block_map, gb + 1), copy) << "group " << g;
    EXPECT_FALSE(bitmap_test(*fs.block_map, gb + 2)) << "group " << g;
  }
  EXPECT_EQ(free_sum, sb.s_free_blocks_count);
  EXPECT_EQ(fs.block_map->end, c.blocks - 1);
  // The array covers whole groups even when the last is partial: 33,868 blocks in two groups give
  // end 33,867 but real_end 65,535.
  EXPECT_EQ(fs.block_map->real_end, 32768 * c.groups - 1);
  // Inode numbers start at 1, so the last one equals the count, unlike blocks, which start at 0.
  EXPECT_EQ(fs.inode_map->end, sb.s_inodes_count.get());
  // The descriptor table is one zero-filled block beyond the last descriptor.
  const auto* raw = reinterpret_cast<const std::uint8_t*>(fs.group_desc.get());
  // Descriptors take 32 bytes each, so with 8 groups the check runs from byte 256 to 4095.
  for (std::uint32_t i = 32 * c.groups; i < kBlock; ++i) ASSERT_EQ(raw[i], 0) << i;
}

// The case name becomes part of the test name, so each must be unique and hold only characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Sizes, Geometry, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Groups 2, 4 and 6 carry no copies and so have two more free blocks: 32768 - 1024 - 2 = 31742
// against 31740.
TEST(Geometry, OneGibGroupsWithAndWithoutCopies) {
  TestFs t;
  ASSERT_TRUE(t.init(1024 * MiB));
  const std::uint32_t expected[8] = {31740, 31740, 31742, 31740, 31742, 31740, 31742, 31740};
  for (std::uint32_t g = 0; g < 8; ++g) EXPECT_EQ(t.fs.group_desc[g].bg_free_blocks_count, expected[g]) << g;
}

TEST(Geometry, SuperblockFieldsAndUntouchedBytes) {
  TestFs t;
  // The clock has to be fixed before init, which takes the three timestamps from it.
  t.fs.seams.clock = Clock::fixed_at(1700000000);
  ASSERT_TRUE(t.init(1024 * MiB));
  const Ext2SuperBlock& sb = t.image;
  EXPECT_EQ(t.fs.block_size, 4096);
  EXPECT_EQ(t.fs.fragment_size, 4096);
  EXPECT_EQ(sb.s_magic, kExt2SuperMagic);
  EXPECT_EQ(sb.s_state, 1);
  EXPECT_EQ(sb.s_errors, 1);
  EXPECT_EQ(sb.s_max_mnt_count, 20);
  EXPECT_EQ(sb.s_first_data_block, 0u);
  EXPECT_EQ(sb.s_blocks_per_group, 32768u);
  EXPECT_EQ(sb.s_frags_per_group, 32768u);
  EXPECT_EQ(sb.s_first_ino, 11u);
  EXPECT_EQ(sb.s_inode_size, 128);
  EXPECT_EQ(sb.s_creator_os, 5u);
  EXPECT_EQ(sb.s_mtime, 1700000000u);
  EXPECT_EQ(sb.s_wtime, 1700000000u);
  EXPECT_EQ(sb.s_lastcheck, 1700000000u);
  EXPECT_EQ(sb.s_checkinterval, 0u);
  // The image bytes, once the fields set above are taken out, are all still zero.
  Ext2SuperBlock rest = sb;
  // Works on a copy, clearing each field that may be nonzero. A newly preset field has to be added
  // to one of these two lists, or the byte loop below fails at its offset. Fields expected to be
  // zero, such as s_checkinterval, are left out so that the loop covers them too.
  for (Le32* f : {&rest.s_inodes_count, &rest.s_blocks_count, &rest.s_r_blocks_count, &rest.s_free_blocks_count,
                  &rest.s_free_inodes_count, &rest.s_log_block_size, &rest.s_log_frag_size,
                  &rest.s_blocks_per_group, &rest.s_frags_per_group, &rest.s_inodes_per_group, &rest.s_mtime,
                  &rest.s_wtime, &rest.s_lastcheck, &rest.s_creator_os, &rest.s_rev_level, &rest.s_first_ino,
                  &rest.s_feature_incompat, &rest.s_feature_ro_compat}) {
    *f = 0;
  }
  for (Le16* f : {&rest.s_max_mnt_count, &rest.s_magic, &rest.s_state, &rest.s_errors, &rest.s_inode_size}) *f = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&rest);
  for (std::size_t i = 0; i < sizeof rest; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(Geometry, ReservedNotBelowBlocksFails) {
  TestFs t;
  // Equality is the boundary: 300 reserved out of 300 blocks must already be refused. The image is
  // filled by hand and init_superblock called directly, because the usual preset derives a 5%
  // reserve that could not reach this case.
  t.image.s_r_blocks_count = 300;
  t.image.s_blocks_count = 300;
  t.image.s_rev_level = kExt2DynamicRev;
  t.image.s_log_block_size = 2;
  t.image.s_log_frag_size = 2;
  t.fs.bytes_per_inode = 4096;
  EXPECT_FALSE(init_superblock(t.fs));
  EXPECT_EQ(t.fs.block_map, nullptr);
  EXPECT_EQ(t.fs.group_desc, nullptr);
}

TEST(Geometry, SparseSuperRule) {
  Ext2SuperBlock sb{};
  // With the sparse flag, copies belong in groups 0 and 1 and in powers of 3, 5 and 7. The bound
  // of 400 takes in 243 and 343 and stops short of 625 and 729.
  sb.s_feature_ro_compat = kExt2FeatureRoCompatSparseSuper;
  std::vector<std::uint32_t> with_copy;
  for (std::uint32_t g = 0; g < 400; ++g) {
    if (group_has_super(sb, g)) with_copy.push_back(g);
  }
  EXPECT_EQ(with_copy, (std::vector<std::uint32_t>{0, 1, 3, 5, 7, 9, 25, 27, 49, 81, 125, 243, 343}));
  // Assignment replaces the sparse flag with another bit of the same field, so a nonzero field
  // alone must not switch the sparse rule on; every group tried then carries a copy.
  sb.s_feature_ro_compat = kExt2FeatureRoCompatLargeFile;
  for (std::uint32_t g : {0u, 2u, 4u, 6u, 100u, 65536u}) EXPECT_TRUE(group_has_super(sb, g)) << g;
}

TEST(Geometry, PowerTests) {
  struct Case {
    std::uint32_t n, base;
    bool expected;
  };
  // Zero counts as a power here, and 1 is the base to the power 0. 3486784401 is 3 to the 20th,
  // the largest power of 3 that fits in 32 bits, so testing 4294967295 must not be misled by a
  // product that wraps. Bases 1 and 0 never grow when multiplied and must still give an answer,
  // which is false.
  const Case cases[] = {{0, 3, true},   {1, 3, true},   {3, 3, true},   {9, 3, true},    {6, 3, false},
                        {2, 3, false},  {125, 5, true}, {100, 5, false}, {343, 7, true}, {2187, 3, true},
                        {3486784401u, 3, true}, {4294967295u, 3, false}, {8, 1, false}, {8, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(is_power_of(c.n, c.base), c.expected) << c.n << " base " << c.base;
}

TEST(Geometry, DescriptorTableAllocAndFree) {
  TestFs t;
  // Block size and descriptor block count are all the test sets before allocating: 2 blocks of
  // 4096 give 8192 zeroed bytes, with no superblock setup.
  t.fs.block_size = 4096;
  t.fs.desc_blocks = 2;
  ASSERT_TRUE(alloc_group_desc(t.fs));
  const auto* raw = reinterpret_cast<const std::uint8_t*>(t.fs.group_desc.get());
  for (std::uint32_t i = 0; i < 2 * kBlock; ++i) ASSERT_EQ(raw[i], 0);
  free_group_desc(t.fs);
  EXPECT_EQ(t.fs.group_desc, nullptr);
  free_group_desc(t.fs);  // safe when absent
}

}  // namespace
}  // namespace kelvorn::test
