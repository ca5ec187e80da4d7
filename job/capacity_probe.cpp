// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/capacity_probe.h"

#include <algorithm>
#include <cstring>

#include "base/le.h"

namespace kelvorn {

namespace {

// Plans where markers go, builds them and classifies blocks read back, all in memory. Writing and
// reading share the header layout, the seed and the filler sequence; a change to one side alone
// makes a run's own markers read as Lost.
constexpr std::uint64_t kFirstBoundary = 1ull << 20;
constexpr std::uint64_t kEvenlySpaced = 128;
constexpr char kMagic[8] = {'K', 'V', 'P', 'R', 'O', 'B', 'E', '1'};

// The header of a marker, at the start of its block.
struct ProbeHeader {
  char magic[8];
  Le64 run_id;
  Le64 offset;
};
static_assert(sizeof(ProbeHeader) == 24);

// The filler after the header: a xorshift sequence seeded by run and offset.
std::uint64_t next_filler(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

std::uint64_t filler_seed(std::uint64_t offset, std::uint64_t run_id) {
  return (run_id * 0x9E3779B97F4A7C15ull) ^ (offset + 0x632BE59BD9B4E019ull) ^ 1;
}

bool filler_matches(const std::uint8_t* block, std::size_t size, std::uint64_t offset, std::uint64_t run_id) {
  std::uint64_t state = filler_seed(offset, run_id);
  // Whole 8-byte words only: a 4096-byte block has 509 of them after the 24-byte header. A shorter
  // tail is not compared; the filling side leaves it zero.
  for (std::size_t at = sizeof(ProbeHeader); at + 8 <= size; at += 8) {
    const std::uint64_t want = next_filler(state);
    if (std::memcmp(block + at, &want, 8) != 0) return false;
  }
  return true;
}

}  // namespace

ProbePlan plan_capacity_probe(std::uint64_t capacity, std::uint32_t sector_size, std::uint64_t widest_gap) {
  ProbePlan plan;
  plan.block = std::max<std::uint32_t>(sector_size, 4096);
  const std::uint64_t block = plan.block;
  if (capacity < block) return plan;
  // The last whole block: 10,000 bytes in blocks of 4096 give (2 - 1) * 4096 = 4096, and the odd
  // 1808 bytes at the end are not probed. The test above keeps the subtraction from wrapping below
  // zero.
  const std::uint64_t last = (capacity / block - 1) * block;
  auto add = [&](std::uint64_t offset) { plan.offsets.push_back(std::min(offset / block * block, last)); };
  add(0);
  add(last);
  // A gap's worth of the start is read by the push-out, which finds a marker
  // wrapped onto it: boundaries inside it add nothing there.
  for (std::uint64_t boundary = std::max(kFirstBoundary, widest_gap); boundary < capacity; boundary <<= 1) add(boundary);
  // The gap is divided into the capacity rounding up, so the spacing stays within it unless the
  // cap of 128 applies: 1 GiB with a gap of 16 MiB gives 64 steps. A gap of 0 must not reach the
  // division.
  const std::uint64_t spaced =
      widest_gap == 0 ? kEvenlySpaced : std::min(kEvenlySpaced, (capacity + widest_gap - 1) / widest_gap);
  // Dividing before multiplying keeps the product from overflowing; k starts at 1 because offset 0
  // is in already.
  for (std::uint64_t k = 1; k < spaced; ++k) add(capacity / spaced * k);
  // Boundaries and spaced offsets can coincide, and std::unique drops only neighbours, so the sort
  // has to come first.
  std::sort(plan.offsets.begin(), plan.offsets.end());
  plan.offsets.erase(std::unique(plan.offsets.begin(), plan.offsets.end()), plan.offsets.end());
  return plan;
}

void fill_probe_marker(std::uint8_t* block, std::size_t size, std::uint64_t offset, std::uint64_t run_id) {
  std::memset(block, 0, size);
  ProbeHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.run_id = run_id;
  header.offset = offset;
  std::memcpy(block, &header, sizeof header);
  std::uint64_t state = filler_seed(offset, run_id);
  for (std::size_t at = sizeof(ProbeHeader); at + 8 <= size; at += 8) {
    const std::uint64_t value = next_filler(state);
    std::memcpy(block + at, &value, 8);
  }
}

ProbeReading read_probe_marker(const std::uint8_t* block, std::size_t size, std::uint64_t offset,
                               std::uint64_t run_id, std::uint64_t* other) {
  if (size < sizeof(ProbeHeader)) return ProbeReading::Lost;
  ProbeHeader header;
  std::memcpy(&header, block, sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.run_id != run_id) return ProbeReading::Lost;
  // The filler is tested against the offset the header names, not the one read at. An intact
  // marker for offset 0 found at 8 GiB is therefore Other, with 0 in *other, while a header over
  // damaged filler is Lost.
  const std::uint64_t written_for = header.offset;
  if (!filler_matches(block, size, written_for, run_id)) return ProbeReading::Lost;
  if (written_for == offset) return ProbeReading::Holds;
  if (other) *other = written_for;
  return ProbeReading::Other;
}

}  // namespace kelvorn
