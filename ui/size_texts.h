// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes dialog's figures in words (all in the list's unit): each row's
// size, the heading with the cylinder size, the line of totals, and the second lines of its three
// messages, which say what the user can enter instead.
#pragma once

#include <cstdint>
#include <string>

namespace kelvorn {

// The sizes dialog's figures: cylinders of `bytes_per_cylinder` bytes, the
// disk's `total` and the rows' `entered` sum.
struct SizesTotals {
  std::int64_t bytes_per_cylinder = 0;
  std::int64_t total = 0;
  std::int64_t entered = 0;
};

// The line under the rows: "12.70 GB of 14.90 GB entered, 2.20 GB left" (or
// "..., 300.00 MB too much"); the disk's figure is the rows' sizes as given
// when the dialog opened, the cylinders the sizes must add up to.
std::string sizes_totals_line(const SizesTotals& totals);

// The heading over the sizes: "1900 Cylinders, 1 Cylinder = 7.84 MB".
std::string cylinder_totals_line(std::int64_t cylinders, std::int64_t bytes_per_cylinder);

// "Wrong Sizes entered!"'s second line: "The sizes add up to 1050 cylinders
// (8.20 GB); the disk has 1000 cylinders (7.80 GB)."
std::string wrong_sizes_detail(const SizesTotals& totals);

// "Size too big!"'s: "Partition 2 FAT32 (DATA) can take at most 600 cylinders (4.60 GB)."
std::string too_big_detail(const std::string& partition, std::int64_t largest, std::int64_t bytes_per_cylinder);

// "Size must be at least 32 MB!"'s: "Partition 2 FAT32 (DATA): on this disk
// FAT32 needs at least 33 cylinders (257.00 MB)."
std::string at_least_detail(const std::string& partition, std::int64_t fewest, std::int64_t bytes_per_cylinder);

}  // namespace kelvorn
