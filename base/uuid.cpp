// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/uuid.h"

namespace kelvorn {
namespace {

// A well-mixed 64-bit value of a 64-bit input (the splitmix64 finaliser).
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Version 4 and variant 1 bits over 16 derived bytes.
void derive(std::uint64_t seed, std::uint64_t salt, std::uint8_t out[16]) {
  // The salt is mixed first so that neighbouring salts, such as two table indexes, give unrelated
  // results. Each half combines seed and salt differently, so one does not repeat the other.
  const std::uint64_t halves[2] = {mix(seed ^ mix(salt)), mix(mix(salt) + seed + 1)};
  for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(halves[i / 8] >> (8 * (i % 8)));
  // The low nibble stays: 0xAB becomes 0x4B.
  out[6] = static_cast<std::uint8_t>((out[6] & 0x0F) | 0x40);
  out[8] = static_cast<std::uint8_t>((out[8] & 0x3F) | 0x80);
}

// Equal identities hash alike, so disks that share one also share their derived values.
std::uint64_t identity_hash(const std::string& identity) {
  std::uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the identity
  for (unsigned char c : identity) hash = (hash ^ c) * 0x100000001B3ull;
  return hash;
}

}  // namespace

UuidSource UuidSource::reproducible_at(std::int64_t seconds) {
  UuidSource source;
  source.moment_ = seconds;
  return source;
}

UuidSource UuidSource::from(UuidFill fill) {
  UuidSource source;
  source.fill_ = std::make_shared<const UuidFill>(std::move(fill));
  return source;
}

// Does not look at moment_: a reproducible source still draws from the system here.
void UuidSource::generate_v4(std::uint8_t out[16]) const {
  if (fill_) {
    (*fill_)(out);
    return;
  }
  system_uuid_v4(out);
}

// A fill takes precedence over a moment. The tag keeps kinds of value apart when their salts are
// equal, as for disk_signature and probe_run_id, which both pass the plain identity hash.
void UuidSource::derived_or_new(std::uint64_t tag, std::uint64_t salt, std::uint8_t out[16]) const {
  if (moment_ && !fill_) {
    derive(static_cast<std::uint64_t>(*moment_) ^ tag, salt, out);
    return;
  }
  generate_v4(out);
}

void UuidSource::for_partition(std::uint64_t partition_offset, std::uint8_t out[16]) const {
  derived_or_new(0, partition_offset, out);
}

std::uint32_t UuidSource::disk_signature(const std::string& identity) const {
  std::uint8_t bytes[16] = {};
  derived_or_new(0x4D42525349474E31ull, identity_hash(identity), bytes);
  std::uint32_t signature = 0;
  // Least significant byte first: 78 56 34 12 reads as 0x12345678.
  for (int i = 0; i < 4; ++i) signature |= std::uint32_t{bytes[i]} << (8 * i);
  return signature != 0 ? signature : 0x4B4C564Eu;  // 0 reads as "no signature"
}

void UuidSource::for_table(const std::string& identity, std::uint32_t index, std::uint8_t out[16]) const {
  // Index 0 leaves the same salt as disk_signature uses, so only the tag separates the two.
  derived_or_new(0x4750545441424C45ull, identity_hash(identity) + index, out);
}

std::uint64_t UuidSource::probe_run_id(const std::string& identity) const {
  std::uint8_t bytes[16] = {};
  derived_or_new(0x4B5650524F424531ull, identity_hash(identity), bytes);
  std::uint64_t id = 0;
  // Byte 6 carries the version, so bits 52 to 55 of a derived id are 4.
  for (int i = 0; i < 8; ++i) id |= std::uint64_t{bytes[i]} << (8 * i);
  return id;
}

}  // namespace kelvorn
