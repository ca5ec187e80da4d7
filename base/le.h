// SPDX-License-Identifier: GPL-3.0-or-later
// Little-endian field types for on-disk records.
//
// A record declared from these types has the same bytes on every host: each
// field stores its value least significant byte first and has alignment 1, so
// the compiler adds no padding and a record can be copied to and from a sector
// buffer as it stands.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvorn {

template <typename T>
class LeInt {
 public:
  constexpr LeInt() = default;
  constexpr LeInt(T value) { set(value); }  // NOLINT: implicit like the integer it holds

  constexpr T get() const {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(bytes_[i]) << (8 * i));
    return value;
  }
  constexpr void set(T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes_[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  constexpr operator T() const { return get(); }  // NOLINT
  constexpr LeInt& operator=(T value) {
    set(value);
    return *this;
  }
  constexpr LeInt& operator+=(T delta) { return *this = static_cast<T>(get() + delta); }
  constexpr LeInt& operator-=(T delta) { return *this = static_cast<T>(get() - delta); }

 private:
  std::uint8_t bytes_[sizeof(T)] = {};
};

using Le16 = LeInt<std::uint16_t>;
using Le32 = LeInt<std::uint32_t>;
using Le64 = LeInt<std::uint64_t>;

static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);
static_assert(sizeof(Le32) == 4 && alignof(Le32) == 1);
static_assert(sizeof(Le64) == 8 && alignof(Le64) == 1);

// Loads and stores at a byte position of a buffer, for code that works on raw sectors.
inline std::uint16_t load_le16(const void* at) {
  auto p = static_cast<const std::uint8_t*>(at);
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t load_le32(const void* at) {
  auto p = static_cast<const std::uint8_t*>(at);
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void store_le16(void* at, std::uint16_t value) {
  auto p = static_cast<std::uint8_t*>(at);
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void store_le32(void* at, std::uint32_t value) {
  auto p = static_cast<std::uint8_t*>(at);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace kelvorn
