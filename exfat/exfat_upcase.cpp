// SPDX-License-Identifier: GPL-3.0-or-later
#include "exfat/exfat_upcase.h"

#include "base/upcase_table.h"

namespace kelvorn {

// Serializes the up-case table's 16-bit words low byte first, whatever the host's byte order:
// 0x1234 goes out as 0x34, 0x12.
std::vector<std::uint8_t> exfat_upcase_bytes() {
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t word : upcase_table_words()) {
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  return bytes;
}

}  // namespace kelvorn
