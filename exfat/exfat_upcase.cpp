// SPDX-License-Identifier: GPL-3.0-or-later
// The table's words come from exfat_upcase_table.txt, turned into a C++ list
// by the build. The expanded mapping is computed while compiling, so the
// library holds it as constant data.
#include "exfat/exfat_upcase.h"

#include <array>
#include <cstddef>

#include "exfat/exfat_checksums.h"

namespace kelvorn {

namespace {

constexpr std::uint16_t kWords[] = {
#include "exfat_upcase_words.inc"
};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
static_assert(kWordCount == 2918, "the recommended table has 2918 words");

constexpr std::uint16_t kIdentityRun = 0xFFFF;

constexpr std::uint32_t words_checksum() {
  std::uint32_t sum = 0;
  for (std::uint16_t word : kWords) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
    sum = exfat_sum32(bytes, 2, sum);
  }
  return sum;
}
static_assert(words_checksum() == kExfatUpcaseChecksum);

using Mapping = std::array<char16_t, 0x10000>;

// Walks the compressed words: a plain word maps the next code unit to it;
// 0xFFFF N maps the next N code units to themselves. The table covers every unit.
constexpr Mapping expand() {
  Mapping map{};
  std::size_t unit = 0;
  for (std::size_t i = 0; i < kWordCount && unit < map.size(); ++i) {
    if (kWords[i] == kIdentityRun && i + 1 < kWordCount) {
      for (std::size_t n = kWords[++i]; n > 0 && unit < map.size(); --n, ++unit) map[unit] = static_cast<char16_t>(unit);
    } else {
      map[unit++] = static_cast<char16_t>(kWords[i]);
    }
  }
  for (; unit < map.size(); ++unit) map[unit] = static_cast<char16_t>(unit);
  return map;
}

constexpr Mapping kUpcase = expand();
static_assert(kUpcase[u'a'] == u'A' && kUpcase[u'z'] == u'Z' && kUpcase[u'A'] == u'A' && kUpcase[0x00E9] == 0x00C9);

}  // namespace

std::vector<std::uint8_t> exfat_upcase_bytes() {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * kWordCount);
  for (std::uint16_t word : kWords) {
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  return bytes;
}

char16_t exfat_upcase(char16_t unit) { return kUpcase[unit]; }

std::u16string exfat_upcase(const std::u16string& name) {
  std::u16string out = name;
  for (char16_t& unit : out) unit = kUpcase[unit];
  return out;
}

}  // namespace kelvorn
