// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes dialog's figures in words (every size in the list's unit): the
// heading with the unit of the boxes, the line of totals, and the second lines
// of its three messages, which say what the user can enter instead. The boxes
// take cylinders, or whole MB where the table lies on 1 MiB boundaries.
#pragma once

#include <cstdint>
#include <string>

namespace kelvorn {

// What one step of a size box is: a cylinder of `bytes` bytes, or one MB
// (`megabytes`, `bytes` 2^20).
struct SizeUnit {
  std::int64_t bytes = 0;
  bool megabytes = false;
};

// The sizes dialog's figures: the `total` the rows share, the sum of the
// rows the user types (`typed`: all but the last, which takes the rest).
struct SizesTotals {
  SizeUnit unit;
  std::int64_t total = 0;
  std::int64_t typed = 0;
};

// `count` steps of `unit` in bytes (none for a count below one).
std::uint64_t unit_bytes(std::int64_t count, SizeUnit unit);

// "600 cylinders (4.60 GB)", "4710 MB (4.60 GB)", "700 MB".
std::string amount_text(std::int64_t count, SizeUnit unit);

// The line above the buttons: "12.70 GB of 14.90 GB entered, the rest (2.20 GB)
// to Partition 4" or "12.70 GB of 14.90 GB entered, 300.00 MB too much".
std::string sizes_totals_line(const SizesTotals& totals, int last_partition);

// The heading over the sizes: "1900 Cylinders, 1 Cylinder = 7.84 MB", or in
// MB "Sizes in MB: 15264 MB (14.91 GB) in all".
std::string cylinder_totals_line(std::int64_t total, SizeUnit unit);

// "Wrong Sizes entered!"'s second line: "The sizes add up to 1050 cylinders
// (8.04 GB); they must add up to 1000 cylinders (7.66 GB)."
std::string wrong_sizes_detail(std::int64_t entered, std::int64_t total, SizeUnit unit);

// "Size too big!"'s: "Partition 2 FAT32 (DATA) can take at most 600 cylinders (4.60 GB)."
std::string too_big_detail(const std::string& partition, std::int64_t largest, SizeUnit unit);

// "Size must be at least 32 MB!"'s, in the headline's unit first:
// "Partition 2 FAT32 (DATA) needs at least 32.00 MB: on this disk 5 cylinders (39.22 MB)."
// (in MB: "... needs at least 32 MB.").
// `smallest` is what the partition's file system needs in bytes, `fewest` the
// steps of `unit` that takes on this disk.
std::string at_least_detail(const std::string& partition, std::uint64_t smallest, std::int64_t fewest, SizeUnit unit);

}  // namespace kelvorn
