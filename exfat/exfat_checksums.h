// SPDX-License-Identifier: GPL-3.0-or-later
// The sums exFAT stores to prove its structures whole: each is a rotate-right-
// by-one then add over bytes, 32 bits wide for the boot region and the up-case
// table, 16 bits for a directory entry set and a name's hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvorn {

// 32-bit rotate-add over `length` bytes, continuing from `sum`.
constexpr std::uint32_t exfat_sum32(const std::uint8_t* bytes, std::size_t length, std::uint32_t sum = 0) {
  for (std::size_t i = 0; i < length; ++i) sum = ((sum >> 1) | (sum << 31)) + bytes[i];
  return sum;
}

// The boot checksum of a boot region: over sectors 0 to 10 (11 x
// `bytes_per_sector` bytes from `region`), skipping VolumeFlags and
// PercentInUse of sector 0.
std::uint32_t exfat_boot_checksum(const std::uint8_t* region, std::size_t bytes_per_sector);

// The SetChecksum of `entry_count` 32-byte entries: over all their bytes but
// the first entry's SetChecksum field.
std::uint16_t exfat_set_checksum(const std::uint8_t* entries, std::size_t entry_count);

// The NameHash of a name already up-cased: over its code units, low byte first.
std::uint16_t exfat_name_hash(const std::u16string& upcased);

}  // namespace kelvorn
