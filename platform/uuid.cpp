// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uuid.h"

#include <mutex>
#include <optional>

#include "platform/clock.h"

namespace kelvorn {
namespace {

// The test seam: set only by tests, read under its lock.
std::mutex uuid_mutex;
std::function<void(std::uint8_t*)> uuid_source;

// The source runs with uuid_mutex held, so it must not generate UUIDs through this file or replace
// itself: the mutex is not recursive and would deadlock.
bool from_test_source(std::uint8_t out[16]) {
  std::lock_guard<std::mutex> lock(uuid_mutex);
  if (!uuid_source) return false;
  uuid_source(out);
  return true;
}

// A well-mixed 64-bit value of a 64-bit input (the splitmix64 finaliser).
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Version 4 and variant 1 bits over 16 derived bytes.
void derive(std::uint64_t seed, std::uint64_t salt, std::uint8_t out[16]) {
  // The + 1 keeps the halves apart: with seed 0 they are mix(m) and mix(m + 1), where m is
  // mix(salt), and would otherwise be equal.
  const std::uint64_t halves[2] = {mix(seed ^ mix(salt)), mix(mix(salt) + seed + 1)};
  // Each half is laid out lowest byte first: out[9] takes bits 8 to 15 of halves[1].
  for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(halves[i / 8] >> (8 * (i % 8)));
  out[6] = static_cast<std::uint8_t>((out[6] & 0x0F) | 0x40);
  out[8] = static_cast<std::uint8_t>((out[8] & 0x3F) | 0x80);
}

}  // namespace

void uuid_generate_v4(std::uint8_t out[16]) {
  if (from_test_source(out)) return;
  system_uuid_v4(out);
}

// The test source comes first, so it wins even over SOURCE_DATE_EPOCH.
void uuid_generate_for(std::uint64_t partition_offset, std::uint8_t out[16]) {
  if (from_test_source(out)) return;
  if (std::optional<std::int64_t> epoch = source_date_epoch()) {
    derive(static_cast<std::uint64_t>(*epoch), partition_offset, out);
    return;
  }
  uuid_generate_v4(out);
}

std::uint32_t disk_signature_for(const std::string& identity) {
  std::uint8_t bytes[16] = {};
  if (!from_test_source(bytes)) {
    if (std::optional<std::int64_t> epoch = source_date_epoch()) {
      std::uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the identity
      for (unsigned char c : identity) hash = (hash ^ c) * 0x100000001B3ull;
      // The XOR gives a seed other than the one uuid_generate_for uses at the same epoch, so a
      // hash that equals a partition offset does not repeat that UUID's bytes.
      derive(static_cast<std::uint64_t>(*epoch) ^ 0x4D42525349474E31ull, hash, bytes);
    } else {
      system_uuid_v4(bytes);
    }
  }
  std::uint32_t signature = 0;
  // Bytes 0 to 3 lie clear of the fixed version and variant bits in bytes 6 and 8. They are read
  // lowest first: 12 34 56 78 gives 0x78563412.
  for (int i = 0; i < 4; ++i) signature |= std::uint32_t{bytes[i]} << (8 * i);
  return signature != 0 ? signature : 0x4B4C564Eu;  // 0 reads as "no signature"
}

// Takes the same lock as the readers, so a replacement waits until a running source has returned.
void set_uuid_source(std::function<void(std::uint8_t out[16])> source) {
  std::lock_guard<std::mutex> lock(uuid_mutex);
  uuid_source = std::move(source);
}

}  // namespace kelvorn
