// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/guid.h"

#include <cstring>

namespace kelvorn {

// Turns GUID text, or 16 bytes in reading order, into the stored form: guid_from_text packs the
// digits into bytes, then guid_from_text_order reads the first three groups most significant byte
// first and copies the last eight bytes unchanged.
Guid guid_from_text_order(const std::uint8_t bytes[16]) {
  Guid guid;
  guid.data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
               static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
  guid.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid.data4, bytes + 8, sizeof guid.data4);
  return guid;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Guid> guid_from_text(std::string_view text) {
  // 8-4-4-4-12 hex digits: the dashes stand at 8, 13, 18 and 23.
  if (text.size() != 36) return std::nullopt;
  std::uint8_t bytes[16];
  std::size_t at = 0;
  for (std::size_t i = 0; i < 36; ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Refuses a missing dash as well as one out of place.
    if (dash != (text[i] == '-')) return std::nullopt;
    if (dash) continue;
    const int digit = hex_digit(text[i]);
    if (digit < 0) return std::nullopt;
    // The high digit assigns the byte, which starts uninitialised, and the low one is OR-ed in:
    // 'E' then 'B' gives 0xE0, then 0xEB.
    if (at % 2 == 0) bytes[at / 2] = static_cast<std::uint8_t>(digit << 4);
    else bytes[at / 2] |= static_cast<std::uint8_t>(digit);
    ++at;
  }
  return guid_from_text_order(bytes);
}

}  // namespace kelvorn
