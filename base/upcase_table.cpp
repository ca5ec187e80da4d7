// SPDX-License-Identifier: GPL-3.0-or-later
// The table's words come from upcase_table.txt, turned into a C++ list by the
// build; the mapping they stand for is expanded while compiling, so the
// library holds it as constant data.
#include "base/upcase_table.h"

#include <array>
#include <cstddef>

namespace kelvorn {
namespace {

constexpr std::uint16_t kWords[] = {
#include "upcase_table_words.inc"
};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
static_assert(kWordCount == 2918, "the published table has 2918 words");

constexpr std::uint16_t kIdentityRun = 0xFFFF;

using Mapping = std::array<char16_t, 0x10000>;

// A plain word maps the next code unit to it; 0xFFFF N maps the next N units
// to themselves (the last word, 0xFFFF, is the mapping of U+FFFF itself).
constexpr Mapping expand() {
  Mapping map{};
  std::size_t unit = 0;
  for (std::size_t i = 0; i < kWordCount && unit < map.size(); ++i) {
    if (kWords[i] == kIdentityRun && i + 1 < kWordCount) {
      for (std::size_t n = kWords[++i]; n > 0 && unit < map.size(); --n, ++unit) {
        map[unit] = static_cast<char16_t>(unit);
      }
    } else {
      map[unit++] = static_cast<char16_t>(kWords[i]);
    }
  }
  for (; unit < map.size(); ++unit) map[unit] = static_cast<char16_t>(unit);
  return map;
}

constexpr Mapping kUpcase = expand();
static_assert(kUpcase[u'a'] == u'A' && kUpcase[u'A'] == u'A' && kUpcase[0x00E4] == 0x00C4 && kUpcase[0x00DF] == 0x00DF);

}  // namespace

char16_t upcase(char16_t unit) { return kUpcase[unit]; }

std::u16string upcase(std::u16string text) {
  for (char16_t& unit : text) unit = kUpcase[unit];
  return text;
}

std::span<const std::uint16_t> upcase_table_words() { return {kWords, kWordCount}; }

}  // namespace kelvorn
