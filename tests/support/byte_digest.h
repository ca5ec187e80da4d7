// SPDX-License-Identifier: GPL-3.0-or-later
// FNV-1a over bytes, for tests that hold recorded checksums of what a writer
// produced.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvorn::test {

constexpr std::uint64_t kFnvOffsetBasis = 1469598103934665603ull;

// Mixes `length` bytes into `hash` (start with kFnvOffsetBasis).
inline std::uint64_t fnv1a(const void* data, std::size_t length, std::uint64_t hash = kFnvOffsetBasis) {
  auto bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

}  // namespace kelvorn::test
