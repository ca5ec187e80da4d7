// SPDX-License-Identifier: GPL-3.0-or-later
// A GUID as a GPT stores it (the disk's, a partition's, a partition type's):
// the first three groups little-endian, the last two in the order they are
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/le.h"

namespace kelvorn {

struct Guid {
  Le32 data1;
  Le16 data2;
  Le16 data3;
  std::uint8_t data4[8];

  bool operator==(const Guid& other) const = default;
  bool is_zero() const { return *this == Guid{}; }
};
static_assert(sizeof(Guid) == 16);
static_assert(offsetof(Guid, data4) == 8);

// The GUID whose text is written {data1}-{data2}-{data3}-{data4[0..1]}-{data4[2..7]}.
constexpr Guid make_guid(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, std::uint16_t data4_head,
                         std::uint64_t data4_tail) {
  Guid guid{data1, data2, data3, {}};
  guid.data4[0] = static_cast<std::uint8_t>(data4_head >> 8);
  guid.data4[1] = static_cast<std::uint8_t>(data4_head);
  for (int i = 0; i < 6; ++i) guid.data4[2 + i] = static_cast<std::uint8_t>(data4_tail >> (8 * (5 - i)));
  return guid;
}

// The GUID of 16 bytes in the order their text reads (as a UUID generator gives
// them): the first three groups turned to little-endian.
Guid guid_from_text_order(const std::uint8_t bytes[16]);

// The GUID a text of the form "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7" names
// (hex digits in either case); nothing for any other text.
std::optional<Guid> guid_from_text(std::string_view text);

}  // namespace kelvorn
