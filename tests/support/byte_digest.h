// SPDX-License-Identifier: GPL-3.0-or-later
// FNV-1a over bytes, for tests that hold recorded checksums of what a writer
// produced.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvorn::test {

// The start value of the recorded checksums. It is not FNV-1a's offset basis
// (14695981039346656037, one digit more), but the checksums recorded in the
// tests were made with it, so it stays.
constexpr std::uint64_t kDigestSeed = 1469598103934665603ull;

// Mixes `length` bytes into `hash` (start with kDigestSeed).
inline std::uint64_t fnv1a(const void* data, std::size_t length, std::uint64_t hash = kDigestSeed) {
  auto bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

}  // namespace kelvorn::test
