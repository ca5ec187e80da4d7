// SPDX-License-Identifier: GPL-3.0-or-later
// Where a GPT's parts and partitions lie on a disk, computed before anything
// is written: the two entry arrays and headers, the usable range between them,
// and the partitions one after another in plan order, each starting and ending
// on a 1 MiB boundary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/failure.h"

namespace kelvorn {

constexpr std::uint64_t kMebibyte = 1u << 20;

struct GptGeometry {
  std::uint32_t sector_size = 512;
  std::uint64_t disk_sectors = 0;
  std::uint64_t array_sectors = 0;  // of one entry array: 32 of 512 bytes, 4 of 4096
  std::uint64_t first_usable = 0;   // after the protective MBR, the header and the primary array
  std::uint64_t last_usable = 0;    // before the backup array
  std::uint64_t backup_array = 0;   // the backup array's first sector; the backup header is the last
};

// The places on a disk of `disk_sectors` sectors of `sector_size` bytes (512 to
// 4096, a power of two); nothing when the disk cannot hold both copies of the
// table and one 1 MiB partition between them.
std::optional<GptGeometry> gpt_geometry(std::uint32_t sector_size, std::uint64_t disk_sectors);

// A partition's first and last sector (inclusive).
struct GptSpan {
  std::uint64_t first_lba = 0;
  std::uint64_t last_lba = 0;
  bool operator==(const GptSpan&) const = default;
};

// The largest amount by which the partitions may reach past the usable range
// and still fit: the last one is cut to end on the last 1 MiB boundary before
// the backup array. It covers what the 1 MiB start and the rounding to whole
// MiB add to sizes taken from a disk's cylinders.
constexpr std::uint64_t kGptFitSlack = 3 * kMebibyte;

// A last region's size that asks for the rest of the room.
constexpr std::uint64_t kRestOfDisk = ~std::uint64_t{0};

// Lays out `count` (1 to 8) regions of `bytes[k]` bytes (whole MiB, at least
// one; the last may be kRestOfDisk) of a disk of `sector_size`-byte sectors one after another from 1 MiB on,
// ending at most at byte `end` (a 1 MiB boundary; within the slack above, the
// last region is cut there). The refusal, a text the user can read, when they
// do not fit or a size is not whole MiB; `table` names what leaves the room
// ("the GPT partition table").
Outcome lay_out_aligned(std::uint64_t end, std::uint32_t sector_size, int count, const std::uint64_t bytes[],
                        const std::string& table, GptSpan spans[]);

// The partitions of a GPT: the regions above within its usable range.
Outcome lay_out_gpt(const GptGeometry& geometry, int count, const std::uint64_t bytes[], GptSpan spans[]);

// `cylinders` x `bytes_per_cylinder`, rounded down to whole MiB.
std::uint64_t whole_mebibytes(std::int64_t cylinders, std::uint64_t bytes_per_cylinder);

}  // namespace kelvorn
