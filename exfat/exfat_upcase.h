// SPDX-License-Identifier: GPL-3.0-or-later
// The recommended up-case table every volume gets (base/upcase_table.h holds
// it and the mapping it stands for): its bytes as they go on the disk.
#pragma once

#include <cstdint>
#include <vector>

namespace kelvorn {

// The TableChecksum of the recommended table.
constexpr std::uint32_t kExfatUpcaseChecksum = 0xE619D30D;

// The table's bytes as written to its clusters (5836 bytes, little-endian words).
std::vector<std::uint8_t> exfat_upcase_bytes();

}  // namespace kelvorn
