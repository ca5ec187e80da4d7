// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the sizes step, as the sizes dialog and the command line apply them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk/size_rules.h"

namespace kelvorn {
namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kCylinder = 255 * 63 * 512;  // 8,225,280 bytes: 4 cylinders are 31 MB
constexpr std::uint64_t F = 32ull << 20;  // a file system of 32 MiB at least (FAT32's)

TEST(SizeRules, MessageTexts) {
  EXPECT_EQ(std::string(size_message_text(SizeMessage::None)), "");
  EXPECT_EQ(std::string(size_message_text(SizeMessage::AtLeast32Mb)), "Size must be at least 32 MB!");
  EXPECT_EQ(std::string(size_message_text(SizeMessage::WrongSizes)), "Wrong Sizes entered!");
  EXPECT_EQ(std::string(size_message_text(SizeMessage::TooBig)), "Size too big!");
}

TEST(SizeRules, SmallestSizeOfTheFileSystem) {
  struct Case {
    std::uint64_t smallest;
    std::int64_t cylinders;
    std::int64_t bytes_per_cylinder;
    bool too_small;
  };
  const Case cases[] = {
      {F, 32, kMiB, false},  // exactly 32 MiB
      {F, 31, kMiB, true},
      {F, 33554431, 1, true},  // one byte short
      {F, 4, kCylinder, true},
      {F, 5, kCylinder, false},
      {0, 0, kCylinder, false},  // a kind without a smallest size (ext2, exFAT) takes any
      {0, -5, kCylinder, false},
      {1, 1, kMiB, false},
      {F, 0, kCylinder, true},
      {F, -5, kCylinder, true},  // negative bytes
      {F, 64, 0, true},
      {F, -64, -kMiB, false},            // a positive product of two negatives
      {F, 1LL << 32, 1LL << 32, false},  // 2^64 bytes: no wrap to 0
      {~0ull, 1LL << 32, 1LL << 32, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(below_smallest(c.smallest, c.cylinders, c.bytes_per_cylinder), c.too_small)
        << "smallest " << c.smallest << ", " << c.cylinders << " x " << c.bytes_per_cylinder;
  }
  // Where the disk needs more than 32 MiB for FAT32's clusters (4096-byte sectors), fewer cylinders are too small.
  EXPECT_TRUE(below_smallest(F, 65, 4128768, 66));
  EXPECT_FALSE(below_smallest(F, 66, 4128768, 66));
  EXPECT_FALSE(below_smallest(0, 0, 4128768, 66));
}

TEST(SizeRules, OkButtonCheck) {
  struct Case {
    const char* what;
    int count;
    std::uint64_t smallest[kMaxPartitions];
    std::int64_t sizes[kMaxPartitions];
    std::int64_t total;
    SizeMessage message;
  };
  const Case cases[] = {
      {"sizes add up", 4, {F, 0, 0, 0}, {10, 10, 10, 10}, 40, SizeMessage::None},
      {"rows past the count are not looked at", 2, {F, 0, F, F}, {20, 20, 0, -7}, 40, SizeMessage::None},
      {"small rows of a kind without a smallest size are fine", 3, {F, 0, 0}, {38, 1, 1}, 40, SizeMessage::None},
      {"sum short", 4, {F, 0, 0, 0}, {10, 10, 10, 9}, 40, SizeMessage::WrongSizes},
      {"sum over", 2, {0, 0}, {30, 11}, 40, SizeMessage::WrongSizes},
      {"small FAT32 row before the sum", 4, {F, 0, 0, 0}, {4, 40, 40, 44}, 128, SizeMessage::AtLeast32Mb},
      {"small FAT32 row wins over a wrong sum", 2, {0, F}, {50, 4}, 40, SizeMessage::AtLeast32Mb},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_sizes_on_ok(c.count, kCylinder, c.smallest, c.sizes, c.total), c.message) << c.what;
  }
}

TEST(SizeRules, LastRowTakesTheRest) {
  struct Case {
    int count;
    std::int64_t sizes[kMaxPartitions];
    std::int64_t total;
    SizeMessage message;
    std::int64_t rest;
  };
  const Case cases[] = {
      {4, {10, 20, 30, 999}, 100, SizeMessage::None, 40},  // the last row's own size does not count
      {4, {10, 20, 30, 0}, 60, SizeMessage::None, 0},
      {4, {10, 20, 31, 0}, 60, SizeMessage::TooBig, 0},
      {1, {5}, 60, SizeMessage::None, 60},
      {8, {1, 1, 1, 1, 1, 1, 1, 1}, 10, SizeMessage::None, 3},
  };
  for (const Case& c : cases) {
    std::int64_t rest = -1;
    EXPECT_EQ(rest_for_last_row(c.count, c.sizes, c.total, &rest), c.message) << "total " << c.total;
    EXPECT_EQ(rest, c.rest) << "total " << c.total;
  }
}

// Leaving a size box: each wrong entry once, and no second message about the
// last row a too-big entry emptied.
TEST(SizeRules, WarningsOnLeavingASizeBox) {
  using W = std::vector<SizeWarning>;
  struct Case {
    const char* what;
    int count;
    std::uint64_t smallest[kMaxPartitions];
    std::int64_t sizes[kMaxPartitions];
    int edited;
    W warnings;
    std::int64_t last;
  };
  const Case cases[] = {
      {"fits", 3, {F, 0, F}, {10, 10, 0}, 0, {}, 80},
      {"too big, FAT32 last row emptied", 3, {0, 0, F}, {50, 51, 0}, 1, {{SizeMessage::TooBig, 1}}, 0},
      {"small edited row and small last row", 3, {F, 0, F}, {3, 94, 0}, 0,
       {{SizeMessage::AtLeast32Mb, 0}, {SizeMessage::AtLeast32Mb, 2}}, 3},
      {"ext2 rows have no minimum", 2, {0, 0}, {100, 0}, 0, {}, 0},
  };
  for (const Case& c : cases) {
    std::int64_t sizes[kMaxPartitions];
    std::copy(c.sizes, c.sizes + kMaxPartitions, sizes);
    EXPECT_EQ(settle_last_row(c.count, kCylinder, c.smallest, sizes, 100, c.edited), c.warnings) << c.what;
    EXPECT_EQ(sizes[c.count - 1], c.last) << c.what;
  }
  EXPECT_EQ(size_warning_text({SizeMessage::TooBig, 1}, "Partition 2 ext2 (B)"), "Size too big!\nPartition 2 ext2 (B)");
  EXPECT_EQ(size_warning_text({SizeMessage::WrongSizes, -1}, ""), "Wrong Sizes entered!");
}

}  // namespace
}  // namespace kelvorn
