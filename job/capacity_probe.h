// SPDX-License-Identifier: GPL-3.0-or-later
// Where the capacity check puts its markers and what a marker looks like: pure
// functions, computed before the check touches the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvorn {

struct ProbePlan {
  std::uint32_t block = 4096;          // bytes of one probe block, a whole number of sectors
  std::vector<std::uint64_t> offsets;  // byte offsets of the probe blocks, ascending, distinct
};

// Probe blocks spread over a disk of `capacity` bytes: the first and the last
// block, one at every power-of-two boundary from 1 MiB on, and 128 evenly
// spaced ones; or, with a `widest_gap`, only as many evenly spaced ones as
// keep them at most that far apart (up to 128), and the boundaries from the
// gap on. Fewer blocks find the same lies (the last block, the boundaries, a
// gap no wider than the push-out that reads the start and finds markers
// wrapped onto it); the first round only narrows a counterfeit's real size
// less, which the next rounds make up for.
ProbePlan plan_capacity_probe(std::uint64_t capacity, std::uint32_t sector_size, std::uint64_t widest_gap = 0);

// Fills `block` with the marker of the probe block at `offset` in the run
// `run_id`: a header naming both, then bytes derived from them.
void fill_probe_marker(std::uint8_t* block, std::size_t size, std::uint64_t offset, std::uint64_t run_id);

// What a probe block read back as.
enum class ProbeReading {
  Holds,  // its own marker
  Other,  // the marker of another offset of this run (the writes alias)
  Lost,   // anything else: zeros, garbage, the old contents
};

// Classifies what was read at `offset`; for Other, *other receives the offset
// whose marker it holds.
ProbeReading read_probe_marker(const std::uint8_t* block, std::size_t size, std::uint64_t offset,
                               std::uint64_t run_id, std::uint64_t* other);

}  // namespace kelvorn
