// SPDX-License-Identifier: GPL-3.0-or-later
#include "exfat/exfat_checksums.h"

#include "exfat/exfat_records.h"

namespace kelvorn {

namespace {

// Folds bytes into running sums that start at zero: the sum is rotated right by one bit before
// each byte is added, so swapped bytes change the result too. Both 16-bit sums go through this
// helper, while the boot sum does the same step inline in 32 bits.
constexpr std::uint16_t rotate_add16(std::uint16_t sum, std::uint8_t byte) {
  return static_cast<std::uint16_t>(((sum >> 1) | (sum << 15)) + byte);
}

}  // namespace

std::uint32_t exfat_boot_checksum(const std::uint8_t* region, std::size_t bytes_per_sector) {
  std::uint32_t sum = 0;
  const std::size_t length = 11 * bytes_per_sector;
  for (std::size_t i = 0; i < length; ++i) {
    if (i == kExfatVolumeFlagsAt || i == kExfatVolumeFlagsAt + 1 || i == kExfatPercentInUseAt) continue;
    sum = ((sum >> 1) | (sum << 31)) + region[i];
  }
  return sum;
}

std::uint16_t exfat_set_checksum(const std::uint8_t* entries, std::size_t entry_count) {
  std::uint16_t sum = 0;
  const std::size_t length = entry_count * kExfatEntryBytes;
  for (std::size_t i = 0; i < length; ++i) {
    // Bytes 2 and 3 receive the result, so the sum comes out the same before and after it is
    // stored.
    if (i == 2 || i == 3) continue;
    sum = rotate_add16(sum, entries[i]);
  }
  return sum;
}

std::uint16_t exfat_name_hash(const std::u16string& upcased) {
  std::uint16_t sum = 0;
  for (char16_t unit : upcased) {
    sum = rotate_add16(sum, static_cast<std::uint8_t>(unit & 0xFF));
    sum = rotate_add16(sum, static_cast<std::uint8_t>(unit >> 8));
  }
  return sum;
}

}  // namespace kelvorn
