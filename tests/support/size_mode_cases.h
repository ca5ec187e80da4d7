// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes of the settings dialog in size mode, case by case: the rows as
// the dialog opens, the sizes typed (each box left in turn), the messages
// that leaving the boxes shows, what the last row gets, and what OK says.
// The dialog's shared logic runs them over a fake window, and the Qt dialog
// runs them again through its real boxes and keys.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "disk/plan.h"

namespace kelvorn::test {

constexpr int kSizesBytesPerCylinder = 8225280;  // 255 heads, 63 sectors of 512 bytes
// 16 heads, 63 sectors of 4096 bytes: FAT32 needs 66 cylinders (about 260 MiB) for its clusters.
constexpr int kSizes4kBytesPerCylinder = 4128768;
constexpr int kSizes4kFewestFat32 = 66;

// What the job tells the dialog each kind needs on the disk, by type code,
// when only FAT32 needs `fat32` cylinders (0: no more than its 32 MiB).
inline std::vector<std::int64_t> fewest_by_type(std::int64_t fat32) {
  std::vector<std::int64_t> by_type(kTypeFat32 + 1, 0);
  by_type[kTypeFat32] = fat32;
  return by_type;
}

struct SizeModeCase {
  const char* name;
  int bytes_per_cylinder;
  int fewest_fat32;  // what the job says FAT32 needs on this disk (0: 32 MiB)
  std::vector<int> sizes;  // the rows as the dialog opens
  std::vector<int> types;  // 7: a type the list does not know (FAT32 for the sizes)
  std::vector<std::pair<int, std::string>> typed;  // row, text
  std::vector<std::string> messages_on_leaving;
  std::string last_row;
  std::vector<std::string> messages_on_ok;  // empty: accepted
  std::vector<std::pair<int, std::string>> megabytes = {};  // row, its MB box after the typing
};

inline const std::string kSmallFat32Row1 =
    "Size must be at least 32 MB!\nPartition 1 FAT32 (SWAP) needs at least 32.00 MB: on this disk 5 cylinders (39.22 MB).";
inline const std::string kSmallFat32Row3 =
    "Size must be at least 32 MB!\nPartition 3 FAT32 (KOLU2) needs at least 32.00 MB: on this disk 5 cylinders (39.22 MB).";
inline const std::string kSmallFat32Row1On4k =
    "Size must be at least 32 MB!\nPartition 1 FAT32 (SWAP) needs more than 255.94 MB: on this disk 66 cylinders (259.88 MB).";

inline const std::vector<SizeModeCase> kSizeModeCases = {
    {"rest to the last row", kSizesBytesPerCylinder, 5, {250, 250, 250, 250}, {0, 1, 1, 1},
     {{0, "300"}, {1, "300"}, {2, "300"}}, {}, "100", {}, {{3, "784.42 MB"}}},
    {"too big", kSizesBytesPerCylinder, 5, {250, 250, 250, 250}, {0, 1, 1, 1}, {{0, "400"}, {1, "400"}},
     {"Size too big!\nPartition 2 ext2 (KOLU1) can take at most 350 cylinders (2.68 GB)."}, "0",
     {"Wrong Sizes entered!\nThe sizes add up to 1050 cylinders (8.04 GB); they must add up to 1000 cylinders (7.66 GB)."}},
    {"FAT32 under 32 MB", kSizesBytesPerCylinder, 5, {250, 250, 250, 250}, {0, 1, 1, 1}, {{0, "4"}},
     {kSmallFat32Row1}, "496", {kSmallFat32Row1}, {{0, "! 31.38 MB"}}},
    {"FAT32 of five cylinders passes", kSizesBytesPerCylinder, 5, {50, 50}, {0, 1}, {{0, "5"}}, {}, "95", {},
     {{0, "39.22 MB"}}},
    {"every small FAT32 row gets its own warning", kSizesBytesPerCylinder, 5, {4, 4, 92}, {0, 0, 0}, {{0, "3"}},
     {kSmallFat32Row1,
      "Size must be at least 32 MB!\nPartition 2 FAT32 (KOLU1) needs at least 32.00 MB: on this disk 5 cylinders (39.22 MB)."},
     "93", {kSmallFat32Row1}, {{0, "! 23.53 MB"}}},
    {"a too big entry warns once, not about the emptied last row", kSizesBytesPerCylinder, 5, {50, 50, 50}, {1, 1, 0},
     {{1, "120"}}, {"Size too big!\nPartition 2 ext2 (KOLU1) can take at most 100 cylinders (784.42 MB)."}, "0",
     {kSmallFat32Row3}},
    {"ext2 may be empty", kSizesBytesPerCylinder, 5, {250, 250, 250, 250}, {1, 1, 1, 1}, {{0, "0"}, {1, "500"}}, {},
     "250", {}},
    {"an unknown type counts as FAT32", kSizesBytesPerCylinder, 5, {10, 0, 90}, {1, 1, 7}, {{0, "96"}},
     {kSmallFat32Row3}, "4", {kSmallFat32Row3}},
    {"an unknown type of room enough passes", kSizesBytesPerCylinder, 5, {10, 0, 90}, {1, 1, 7}, {{0, "0"}}, {}, "100",
     {}},
    {"the leftover cylinder of an uneven split cannot be assigned", kSizesBytesPerCylinder, 5, {324, 324, 324},
     {1, 1, 1}, {{0, "325"}}, {}, "323", {}},
    {"4K: FAT32 of 255.9 MB is too small", kSizes4kBytesPerCylinder, kSizes4kFewestFat32, {250, 250, 250, 250},
     {0, 1, 1, 1}, {{0, "65"}}, {kSmallFat32Row1On4k}, "435", {kSmallFat32Row1On4k}, {{0, "! 255.94 MB"}}},
    {"4K: 66 cylinders pass", kSizes4kBytesPerCylinder, kSizes4kFewestFat32, {250, 250, 250, 250}, {0, 1, 1, 1},
     {{0, "66"}}, {}, "434", {}, {{0, "259.88 MB"}}},
    {"4K: too big", kSizes4kBytesPerCylinder, kSizes4kFewestFat32, {250, 250, 250, 250}, {1, 1, 1, 1}, {{0, "900"}},
     {"Size too big!\nPartition 1 ext2 (SWAP) can take at most 500 cylinders (1.92 GB)."}, "0",
     {"Wrong Sizes entered!\nThe sizes add up to 1400 cylinders (5.38 GB); they must add up to 1000 cylinders (3.85 GB)."}},
};

}  // namespace kelvorn::test
