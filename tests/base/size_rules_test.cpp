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

TEST(SizeRules, MessageTexts) {
  EXPECT_EQ(std::string(size_message_text(SizeMessage::None)), "");
  EXPECT_EQ(std::string(size_message_text(SizeMessage::AtLeast32Mb)), "Size must be at least 32 MB!");
  EXPECT_EQ(std::string(size_message_text(SizeMessage::WrongSizes)), "Wrong Sizes entered!");
  EXPECT_EQ(std::string(size_message_text(SizeMessage::TooBig)), "Size too big!");
}

TEST(SizeRules, Fat32Minimum) {
  struct Case {
    PartitionType type;
    std::int64_t cylinders;
    std::int64_t bytes_per_cylinder;
    bool too_small;
  };
  const Case cases[] = {
      {kTypeFat32, 32, kMiB, false},  // exactly 32 MiB
      {kTypeFat32, 31, kMiB, true},
      {kTypeFat32, 33554431, 1, true},  // one byte short
      {kTypeFat32, 4, kCylinder, true},
      {kTypeFat32, 5, kCylinder, false},
      {kTypeExt2, 0, kCylinder, false},  // ext2 has no minimum
      {kTypeExfat, 1, kMiB, false},      // exFAT's geometry refuses what it cannot hold
      {3, 31, kMiB, true},               // any other type counts as FAT32
      {-1, 31, kMiB, true},
      {kTypeFat32, 0, kCylinder, true},
      {kTypeFat32, -5, kCylinder, true},  // negative bytes
      {kTypeFat32, 64, 0, true},
      {kTypeFat32, -64, -kMiB, false},            // a positive product of two negatives
      {kTypeFat32, 1LL << 32, 1LL << 32, false},  // 2^64 bytes: no wrap to 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fat32_too_small(c.type, c.cylinders, c.bytes_per_cylinder), c.too_small)
        << "type " << c.type << ", " << c.cylinders << " x " << c.bytes_per_cylinder;
  }
  // Where the disk needs more than 32 MiB for FAT32's clusters (4096-byte sectors), fewer cylinders are too small.
  EXPECT_TRUE(fat32_too_small(kTypeFat32, 65, 4128768, 66));
  EXPECT_FALSE(fat32_too_small(kTypeFat32, 66, 4128768, 66));
  EXPECT_FALSE(fat32_too_small(kTypeExt2, 0, 4128768, 66));
}

TEST(SizeRules, OkButtonCheck) {
  struct Case {
    const char* what;
    int count;
    PartitionType types[kMaxPartitions];
    std::int64_t sizes[kMaxPartitions];
    std::int64_t total;
    SizeMessage message;
  };
  const Case cases[] = {
      {"sizes add up", 4, {0, 1, 1, 1}, {10, 10, 10, 10}, 40, SizeMessage::None},
      {"rows past the count are not looked at", 2, {0, 1, 0, 0}, {20, 20, 0, -7}, 40, SizeMessage::None},
      {"small ext2 rows are fine", 3, {0, 1, 1}, {38, 1, 1}, 40, SizeMessage::None},
      {"sum short", 4, {0, 1, 1, 1}, {10, 10, 10, 9}, 40, SizeMessage::WrongSizes},
      {"sum over", 2, {1, 1}, {30, 11}, 40, SizeMessage::WrongSizes},
      {"small FAT32 row before the sum", 4, {0, 1, 1, 1}, {4, 40, 40, 44}, 128, SizeMessage::AtLeast32Mb},
      {"small FAT32 row wins over a wrong sum", 2, {1, 0}, {50, 4}, 40, SizeMessage::AtLeast32Mb},
      {"unknown type is FAT32", 2, {1, 7}, {36, 4}, 40, SizeMessage::AtLeast32Mb},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_sizes_on_ok(c.count, kCylinder, c.types, c.sizes, c.total), c.message) << c.what;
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
    PartitionType types[kMaxPartitions];
    std::int64_t sizes[kMaxPartitions];
    int edited;
    W warnings;
    std::int64_t last;
  };
  const Case cases[] = {
      {"fits", 3, {0, 1, 0}, {10, 10, 0}, 0, {}, 80},
      {"too big, FAT32 last row emptied", 3, {1, 1, 0}, {50, 51, 0}, 1, {{SizeMessage::TooBig, 1}}, 0},
      {"small edited row and small last row", 3, {0, 1, 0}, {3, 94, 0}, 0,
       {{SizeMessage::AtLeast32Mb, 0}, {SizeMessage::AtLeast32Mb, 2}}, 3},
      {"ext2 rows have no minimum", 2, {1, 1}, {100, 0}, 0, {}, 0},
  };
  for (const Case& c : cases) {
    std::int64_t sizes[kMaxPartitions];
    std::copy(c.sizes, c.sizes + kMaxPartitions, sizes);
    EXPECT_EQ(settle_last_row(c.count, kCylinder, c.types, sizes, 100, c.edited), c.warnings) << c.what;
    EXPECT_EQ(sizes[c.count - 1], c.last) << c.what;
  }
  EXPECT_EQ(size_warning_text({SizeMessage::TooBig, 1}, "Partition 2 ext2 (B)"), "Size too big!\nPartition 2 ext2 (B)");
  EXPECT_EQ(size_warning_text({SizeMessage::WrongSizes, -1}, ""), "Wrong Sizes entered!");
}

}  // namespace
}  // namespace kelvorn
