// SPDX-License-Identifier: GPL-3.0-or-later
// The probe's writer and reader. Order matters on a disk whose writes alias:
// every original block is read before any marker is written, markers go from
// the end backwards and are read from the start forwards (a small cache in the
// device cannot answer the reads), and the originals go back from the end
// backwards, so the blocks that really hold data get their own contents last.
#include "job/capacity_check.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "job/capacity_probe.h"

namespace kelvorn {

namespace {

constexpr std::uint64_t kResolution = 1ull << 20;  // the bisection stops within a MiB

class Prober {
 public:
  Prober(DiskDevice& device, std::uint32_t block, CapacityReport& report)
      : device_(device), block_(block), report_(report), buffer_(block) {}

  bool read(std::uint64_t offset, std::vector<std::uint8_t>* out) {
    out->resize(block_);
    return answered(device_.read_uncached(offset, out->data(), block_));
  }
  bool write(std::uint64_t offset, const std::vector<std::uint8_t>& data) {
    if (!answered(device_.seek(offset))) return false;
    const Result<Moved> moved = device_.write(data.data(), block_);
    if (!moved) return fail(moved.failure().reason);
    return moved->bytes == block_ || fail(moved->stopped);
  }
  bool write_marker(std::uint64_t offset, std::uint64_t run_id) {
    fill_probe_marker(buffer_.data(), block_, offset, run_id);
    ++report_.probes;
    return write(offset, buffer_);
  }
  bool flush() { return answered(device_.flush()); }

 private:
  bool answered(const Outcome& failure) { return !failure || fail(failure->reason); }
  bool fail(const std::string& reason) {
    report_.failure = reason.empty() ? "a request to the disk failed" : reason;
    return false;
  }

  DiskDevice& device_;
  std::uint32_t block_;
  CapacityReport& report_;
  std::vector<std::uint8_t> buffer_;
};

// What the probe found beyond the real capacity. Blocks whose markers turn up
// at each other's offsets share one place of the medium: the lowest of such a
// group is where it really lies, every other member is beyond the real
// capacity (whichever marker the medium kept last). A block that lost its
// marker is beyond it too. `period` is the shortest distance from a group's
// lowest block to another member (the wrap's period), or 0.
struct ProbeFindings {
  std::uint64_t lowest_bad;
  std::uint64_t period = 0;
};

std::size_t group_of(std::vector<std::size_t>& parent, std::size_t k) {
  while (parent[k] != k) k = parent[k] = parent[parent[k]];
  return k;
}

ProbeFindings find_bad(const ProbePlan& plan, const std::vector<std::vector<std::uint8_t>>& readings,
                       std::uint64_t run_id, std::uint64_t reported) {
  const std::size_t count = plan.offsets.size();
  std::vector<std::size_t> parent(count);
  for (std::size_t k = 0; k < count; ++k) parent[k] = k;
  std::vector<bool> lost(count, false);
  for (std::size_t k = 0; k < count; ++k) {
    std::uint64_t other = 0;
    const ProbeReading reading = read_probe_marker(readings[k].data(), plan.block, plan.offsets[k], run_id, &other);
    const auto found = std::lower_bound(plan.offsets.begin(), plan.offsets.end(), other);
    const bool known = found != plan.offsets.end() && *found == other;
    if (reading == ProbeReading::Lost || (reading == ProbeReading::Other && !known)) {
      lost[k] = true;
    } else if (reading == ProbeReading::Other) {
      // Union by the lower index, so each group's root is its lowest block.
      const std::size_t a = group_of(parent, k);
      const std::size_t b = group_of(parent, static_cast<std::size_t>(found - plan.offsets.begin()));
      parent[std::max(a, b)] = std::min(a, b);
    }
  }
  ProbeFindings findings{reported};
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t root = group_of(parent, k);
    if (!lost[k] && root == k) continue;
    findings.lowest_bad = std::min(findings.lowest_bad, plan.offsets[k]);
    if (root != k) {
      const std::uint64_t distance = plan.offsets[k] - plan.offsets[root];
      if (findings.period == 0 || distance < findings.period) findings.period = distance;
    }
  }
  return findings;
}

// Does the block at `offset` hold a marker? Its contents are put back after.
bool block_holds(Prober& prober, std::uint64_t offset, std::uint64_t run_id, std::uint32_t block, bool* holds) {
  std::vector<std::uint8_t> original, back;
  if (!prober.read(offset, &original) || !prober.write_marker(offset, run_id) || !prober.flush() ||
      !prober.read(offset, &back)) {
    return false;
  }
  *holds = read_probe_marker(back.data(), block, offset, run_id, nullptr) == ProbeReading::Holds;
  return prober.write(offset, original) && prober.flush();
}

// Do the blocks at 0 and `offset` share one place of the medium? Both get
// their contents back after.
bool aliases_start(Prober& prober, std::uint64_t offset, std::uint64_t run_id, std::uint32_t block, bool* aliases) {
  std::vector<std::uint8_t> start, at, start_back, at_back;
  if (!prober.read(0, &start) || !prober.read(offset, &at) || !prober.write_marker(offset, run_id) ||
      !prober.write_marker(0, run_id) || !prober.flush() || !prober.read(0, &start_back) ||
      !prober.read(offset, &at_back)) {
    return false;
  }
  *aliases = read_probe_marker(start_back.data(), block, 0, run_id, nullptr) != ProbeReading::Holds ||
             read_probe_marker(at_back.data(), block, offset, run_id, nullptr) != ProbeReading::Holds;
  return prober.write(offset, at) && prober.write(0, start) && prober.flush();
}

// Writes that wrap every R bytes make blocks a multiple of R apart share their
// place, so the period the probe saw is a multiple of R, and R itself when a
// probe lay there. The shortest whole fraction of it whose block shares block
// 0's place is R (or the nearest multiple of R the fractions reach).
bool shortest_period(Prober& prober, std::uint64_t period, std::uint64_t run_id, std::uint32_t block,
                     std::uint64_t* shortest) {
  constexpr std::uint64_t kMostParts = 32;
  *shortest = period;
  for (std::uint64_t parts = kMostParts; parts >= 2; --parts) {
    if (period % parts != 0 || (period / parts) % block != 0) continue;
    bool aliases = false;
    if (!aliases_start(prober, period / parts, run_id, block, &aliases)) return false;
    if (aliases) {
      *shortest = period / parts;
      return true;
    }
  }
  return true;
}

// Narrows [good_end, bad) down to the end of the highest block that holds.
bool bisect(Prober& prober, std::uint64_t good_end, std::uint64_t bad, std::uint64_t run_id, std::uint32_t block,
            std::uint64_t* real) {
  while (bad - good_end > std::max<std::uint64_t>(kResolution, block)) {
    const std::uint64_t mid = (good_end + (bad - good_end) / 2) / block * block;
    bool holds = false;
    if (!block_holds(prober, mid, run_id, block, &holds)) return false;
    if (holds) {
      good_end = mid + block;
    } else {
      bad = mid;
    }
  }
  *real = good_end;
  return true;
}

}  // namespace

std::uint64_t fresh_probe_run_id() {
  std::random_device source;
  return (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

std::string capacity_gb(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
  return text;
}

CapacityReport check_capacity(DiskDevice& device, std::uint64_t run_id) {
  CapacityReport report;
  const Result<DeviceInfo> read = device.info();
  if (!read) {
    report.failure = read.failure().reason;
    return report;
  }
  const DeviceInfo& info = *read;
  report.reported = info.size_bytes;
  const ProbePlan plan = plan_capacity_probe(info.size_bytes, info.sector_size);
  Prober prober(device, plan.block, report);
  const std::size_t count = plan.offsets.size();
  std::vector<std::vector<std::uint8_t>> originals(count), readings(count);
  for (std::size_t k = 0; k < count; ++k) {
    if (!prober.read(plan.offsets[k], &originals[k])) return report;
  }
  bool probed = true;
  for (std::size_t k = count; k-- > 0 && probed;) probed = prober.write_marker(plan.offsets[k], run_id);
  probed = probed && prober.flush();
  for (std::size_t k = 0; k < count && probed; ++k) probed = prober.read(plan.offsets[k], &readings[k]);

  // The originals go back whatever happened above, the highest block first.
  bool restored = true;
  for (std::size_t k = count; k-- > 0;) restored = prober.write(plan.offsets[k], originals[k]) && restored;
  restored = prober.flush() && restored;
  if (!probed || !restored) return report;

  const ProbeFindings found = find_bad(plan, readings, run_id, info.size_bytes);
  std::uint64_t real = info.size_bytes;
  if (found.lowest_bad < info.size_bytes) {
    std::uint64_t good_end = 0;
    for (std::uint64_t at : plan.offsets) {
      if (at < found.lowest_bad) good_end = at + plan.block;
    }
    if (found.period > 0 && found.period >= good_end && found.period <= found.lowest_bad) {
      // Writes wrap onto the start every `period` bytes, or every fraction of it.
      if (!shortest_period(prober, found.period, run_id, plan.block, &real)) return report;
    } else if (!bisect(prober, good_end, found.lowest_bad, run_id, plan.block, &real)) {
      return report;
    }
  }
  report.real = real;
  report.checked = true;
  return report;
}

}  // namespace kelvorn
