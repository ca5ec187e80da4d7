// SPDX-License-Identifier: GPL-3.0-or-later
// The recommended up-case table every volume gets: its compressed bytes as
// they go on the disk, and the mapping it stands for, through which names are
// hashed and compared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorn {

// The TableChecksum of the recommended table.
constexpr std::uint32_t kExfatUpcaseChecksum = 0xE619D30D;

// The table's bytes as written to its clusters (5836 bytes, little-endian words).
std::vector<std::uint8_t> exfat_upcase_bytes();

// A code unit's upper case through the table.
char16_t exfat_upcase(char16_t unit);
std::u16string exfat_upcase(const std::u16string& name);

}  // namespace kelvorn
