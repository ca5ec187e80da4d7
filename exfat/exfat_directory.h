// SPDX-License-Identifier: GPL-3.0-or-later
// The clusters of a folder of a new exFAT volume: for each kept child its
// entry set (File, Stream Extension, File Name entries); the root directory
// begins with the volume label (not in use without one), allocation bitmap
// and up-case table entries.
// Times are stored in UTC, with the offset field saying so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exfat/exfat_content.h"

namespace kelvorn {

// An exFAT timestamp of a moment (seconds since 1970-01-01 00:00 UTC) in UTC,
// and its 10 ms increment (0 or 100: the odd second). Moments outside 1980 to
// 2107 are clamped to the nearest the format holds.
struct ExfatTime {
  std::uint32_t timestamp = 0;
  std::uint8_t increment = 0;
};
ExfatTime exfat_time(std::int64_t seconds);

// The bytes of a file that are written: up to the end of its last data; a
// hole at its end stays unwritten (ValidDataLength below DataLength).
std::uint64_t exfat_valid_length(const SourceEntry& data);

// UtcOffset: valid, zero offset.
constexpr std::uint8_t kExfatUtc = 0x80;

// The root directory's clusters: the label (not in use without one), bitmap
// and up-case table (with `upcase_checksum`) entries, then the tree's root folder when the layout has a tree.
// False for a label exFAT cannot hold (not UTF-8, more than 11 UTF-16 code units).
bool exfat_root_image(const ExfatLayout& layout, const std::string& label, std::uint32_t upcase_checksum,
                      std::vector<std::uint8_t>* out);

// The clusters of folder `dir` (not the root) of the layout's tree.
std::vector<std::uint8_t> exfat_folder_image(const ExfatLayout& layout, std::size_t dir);

}  // namespace kelvorn
