// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes dialog's figures in words: each row's exact size, the line of
// totals under the cylinder count, and the second lines of its three
// messages, which say what the user can enter instead.
#pragma once

#include <cstdint>
#include <string>

namespace kelvorn {

// "7.8 MB" (binary megabytes, one decimal); "15.9 GB" above 10 GB.
std::string exact_size_text(std::uint64_t bytes);

// The sizes dialog's figures: cylinders of `bytes_per_cylinder` bytes, the
// disk's `total` and the rows' `entered` sum.
struct SizesTotals {
  std::int64_t bytes_per_cylinder = 0;
  std::int64_t total = 0;
  std::int64_t entered = 0;
};

// "1 Cylinder = 7.84 MB, disk 16.0 GB, 1.2 GB left" (or "..., 300.0 MB too much").
std::string sizes_totals_line(const SizesTotals& totals);

// "Wrong Sizes entered!"'s second line: "The sizes add up to 1050 cylinders
// (8.2 GB); the disk has 1000 cylinders (7.8 GB)."
std::string wrong_sizes_detail(const SizesTotals& totals);

// "Size too big!"'s: "Partition 2 FAT32 (DATA) can take at most 600 cylinders (4.6 GB)."
std::string too_big_detail(const std::string& partition, std::int64_t largest, std::int64_t bytes_per_cylinder);

// "Size must be at least 32 MB!"'s: "Partition 2 FAT32 (DATA): on this disk
// FAT32 needs at least 33 cylinders (257.0 MB)."
std::string at_least_detail(const std::string& partition, std::int64_t fewest, std::int64_t bytes_per_cylinder);

}  // namespace kelvorn
