// SPDX-License-Identifier: GPL-3.0-or-later
// The probe's writer and reader, in rounds. Order matters on a disk whose
// writes alias: every original block of a round is read (and kept in the undo
// file) before any marker is written, markers go from the end backwards, the
// controller's cache is pushed out, markers are read from the start forwards,
// and the originals go back from the end backwards, so the blocks that really
// hold data get their own contents last. A format run's check writes its
// markers in ascending order and puts the originals back only where the disk
// turns out not to hold them all: a genuine disk is rewritten next.
#include "job/capacity_check.h"

#include "base/size_text.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "job/cache_push_out.h"
#include "job/capacity_probe.h"
#include "job/probe_undo.h"

namespace kelvorn {

namespace {

constexpr std::uint64_t kResolution = 1ull << 20;  // the bisection stops within a MiB
constexpr std::uint64_t kBlocksPerNarrowing = 64;  // a narrowing round cuts the range in this many parts

class Prober {
 public:
  Prober(DiskDevice& device, std::uint32_t block, std::uint64_t size, const CheckSafety& safety,
         const std::string& undo_path, CapacityReport& report)
      : device_(device), block_(block), size_(size), safety_(safety), undo_path_(undo_path), report_(report),
        buffer_(block) {}

  std::uint32_t block() const { return block_; }
  bool puts_back() const { return safety_.put_back; }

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
  bool push_out_cache(const PushOutReading& seen) {
    return answered(push_out_device_cache(device_, kCheckPushOut, size_, safety_.stop_requested, seen));
  }
  bool keep(const ProbeOriginals& originals) {
    const std::string why = keep_probe_originals(undo_path_, originals);
    if (why.empty()) return true;
    report_.failure = "can't keep the probe blocks' contents in " + undo_path_ + ": " + why;
    return false;
  }
  void drop() { drop_probe_originals(undo_path_); }
  // Whether the check is to stop; then the report says so.
  bool stopping() {
    if (!report_.stopped && safety_.stop_requested && safety_.stop_requested()) {
      report_.stopped = true;
      report_.failure = "stopped";
    }
    return report_.stopped;
  }

 private:
  bool answered(const Outcome& failure) { return !failure || fail(failure->reason); }
  bool fail(const std::string& reason) {
    report_.failure = reason.empty() ? "a request to the disk failed" : reason;
    return false;
  }

  DiskDevice& device_;
  std::uint32_t block_;
  std::uint64_t size_;
  const CheckSafety& safety_;
  const std::string& undo_path_;
  CapacityReport& report_;
  std::vector<std::uint8_t> buffer_;
};

// A marker the cache push-out read at a place that is not its own: `found_at`
// and `written_for` share one place of the medium.
struct StrayMarker {
  std::uint64_t found_at, written_for;
};

// The markers of `run_id` in what the push-out read that lie where they were
// not written (writes that wrapped onto the disk's start).
PushOutReading stray_finder(std::uint32_t block, std::uint64_t run_id, std::vector<StrayMarker>* strays) {
  return [=](std::uint64_t offset, const std::uint8_t* bytes, std::size_t length) {
    for (std::size_t at = 0; at + block <= length; at += block) {
      std::uint64_t other = 0;
      if (read_probe_marker(bytes + at, block, offset + at, run_id, &other) == ProbeReading::Other) {
        strays->push_back({offset + at, other});
      }
    }
  };
}

// Markers read back past the cache into *readings, and those the push-out
// found out of place into *strays.
bool read_markers(Prober& prober, const std::vector<std::uint64_t>& offsets, std::uint64_t run_id,
                  std::vector<std::vector<std::uint8_t>>* readings, std::vector<StrayMarker>* strays) {
  std::vector<StrayMarker> found;
  bool probed = prober.flush() && !prober.stopping() && prober.push_out_cache(stray_finder(prober.block(), run_id, &found));
  if (strays) *strays = found;
  for (std::size_t k = 0; k < offsets.size() && probed; ++k) {
    probed = !prober.stopping() && prober.read(offsets[k], &(*readings)[k]);
  }
  return probed;
}

// Whether every marker of the round held and none turned up out of place.
bool all_held(const std::vector<std::uint64_t>& offsets, std::uint32_t block,
              const std::vector<std::vector<std::uint8_t>>& readings, std::uint64_t run_id,
              const std::vector<StrayMarker>& strays) {
  if (!strays.empty()) return false;
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    if (read_probe_marker(readings[k].data(), block, offsets[k], run_id, nullptr) != ProbeReading::Holds) return false;
  }
  return true;
}

// One round: markers at `offsets` (ascending, distinct), read back past the
// cache into *readings, and the markers the push-out found out of place into
// *strays; the originals go back whatever happened. False when a request
// failed or the check was stopped (the report says which).
// The first round of a format run's check (`first`) leaves the markers of a
// disk that held them all.
bool probe_round(Prober& prober, const std::vector<std::uint64_t>& offsets, std::uint64_t run_id,
                 std::vector<std::vector<std::uint8_t>>* readings, std::vector<StrayMarker>* strays = nullptr,
                 bool first = false) {
  const std::size_t count = offsets.size();
  ProbeOriginals originals{run_id, prober.block(), offsets, std::vector<std::vector<std::uint8_t>>(count)};
  for (std::size_t k = 0; k < count; ++k) {
    if (!prober.read(offsets[k], &originals.blocks[k])) return false;
  }
  if (prober.stopping() || !prober.keep(originals)) return false;
  readings->assign(count, {});
  bool probed = true;
  if (prober.puts_back()) {
    for (std::size_t k = count; k-- > 0 && probed;) probed = !prober.stopping() && prober.write_marker(offsets[k], run_id);
  } else {
    for (std::size_t k = 0; k < count && probed; ++k) probed = !prober.stopping() && prober.write_marker(offsets[k], run_id);
  }
  std::vector<StrayMarker> found;
  probed = probed && read_markers(prober, offsets, run_id, readings, &found);
  if (strays) *strays = found;
  if (probed && first && !prober.puts_back() && all_held(offsets, prober.block(), *readings, run_id, found)) {
    prober.drop();  // a genuine disk, rewritten next: its originals stay unwritten
    return true;
  }

  // The originals go back whatever happened above, the highest block first.
  bool restored = true;
  for (std::size_t k = count; k-- > 0;) restored = prober.write(offsets[k], originals.blocks[k]) && restored;
  restored = prober.flush() && restored;
  if (restored) prober.drop();  // else kept for the next check
  return probed && restored;
}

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

ProbeFindings find_bad(const std::vector<std::uint64_t>& offsets, std::uint32_t block,
                       const std::vector<std::vector<std::uint8_t>>& readings, std::uint64_t run_id,
                       std::uint64_t reported) {
  const std::size_t count = offsets.size();
  std::vector<std::size_t> parent(count);
  for (std::size_t k = 0; k < count; ++k) parent[k] = k;
  std::vector<bool> lost(count, false);
  for (std::size_t k = 0; k < count; ++k) {
    std::uint64_t other = 0;
    const ProbeReading reading = read_probe_marker(readings[k].data(), block, offsets[k], run_id, &other);
    const auto found = std::lower_bound(offsets.begin(), offsets.end(), other);
    const bool known = found != offsets.end() && *found == other;
    if (reading == ProbeReading::Lost || (reading == ProbeReading::Other && !known)) {
      lost[k] = true;
    } else if (reading == ProbeReading::Other) {
      // Union by the lower index, so each group's root is its lowest block.
      const std::size_t a = group_of(parent, k);
      const std::size_t b = group_of(parent, static_cast<std::size_t>(found - offsets.begin()));
      parent[std::max(a, b)] = std::min(a, b);
    }
  }
  ProbeFindings findings{reported};
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t root = group_of(parent, k);
    if (!lost[k] && root == k) continue;
    findings.lowest_bad = std::min(findings.lowest_bad, offsets[k]);
    if (root != k) {
      const std::uint64_t distance = offsets[k] - offsets[root];
      if (findings.period == 0 || distance < findings.period) findings.period = distance;
    }
  }
  return findings;
}

// Writes that wrap every R bytes make blocks a multiple of R apart share their
// place, so the period the probe saw is a multiple of R, and R itself when a
// probe lay there. The shortest whole fraction of it whose block shares block
// 0's place is R (or the nearest multiple of R the fractions reach): one round
// over block 0 and the fractions finds it as the shortest fraction that reads
// back what block 0 reads.
bool shortest_period(Prober& prober, std::uint64_t period, std::uint64_t run_id, std::uint64_t* shortest) {
  constexpr std::uint64_t kMostParts = 32;
  *shortest = period;
  std::vector<std::uint64_t> offsets{0};
  for (std::uint64_t parts = kMostParts; parts >= 2; --parts) {
    if (period % parts == 0 && (period / parts) % prober.block() == 0) offsets.push_back(period / parts);
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  if (offsets.size() < 2) return true;
  std::vector<std::vector<std::uint8_t>> readings;
  if (!probe_round(prober, offsets, run_id, &readings)) return false;
  // Blocks of one place read back alike, whichever of their markers it kept last.
  for (std::size_t k = 1; k < offsets.size(); ++k) {
    if (readings[k] == readings[0] &&
        read_probe_marker(readings[0].data(), prober.block(), 0, run_id, nullptr) != ProbeReading::Lost) {
      *shortest = offsets[k];
      return true;
    }
  }
  return true;
}

// Narrows [good_end, bad) down to the end of the highest block that holds, a
// round of evenly spaced blocks (and block 0, which writes that wrap onto the
// start alias) at a time.
bool bisect(Prober& prober, std::uint64_t good_end, std::uint64_t bad, std::uint64_t run_id, std::uint64_t reported,
            std::uint64_t* real) {
  const std::uint64_t block = prober.block();
  while (bad - good_end > std::max<std::uint64_t>(kResolution, block)) {
    std::vector<std::uint64_t> offsets{0};
    for (std::uint64_t k = 0; k < kBlocksPerNarrowing; ++k) {
      offsets.push_back((good_end + (bad - good_end) / kBlocksPerNarrowing * k) / block * block);
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<std::vector<std::uint8_t>> readings;
    if (!probe_round(prober, offsets, run_id, &readings)) return false;
    const ProbeFindings found = find_bad(offsets, prober.block(), readings, run_id, reported);
    const std::uint64_t new_bad = std::min(bad, found.lowest_bad);
    std::uint64_t new_good = good_end;
    for (std::uint64_t at : offsets) {
      if (at + block <= new_bad && at >= good_end) new_good = std::max(new_good, at + block);
    }
    if (new_bad == bad && new_good == good_end) break;  // no block left between them
    bad = new_bad;
    good_end = new_good;
  }
  *real = good_end;
  return true;
}

}  // namespace

std::uint64_t fresh_probe_run_id() {
  std::random_device source;
  return (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

std::string reported_size_text(std::uint64_t bytes) { return size_text(bytes) + " (" + as_sold_text(bytes) + ")"; }

CapacityReport check_capacity(DiskDevice& device, std::uint64_t run_id, const CheckSafety& safety) {
  CapacityReport report;
  const Result<DeviceInfo> read = device.info();
  if (!read) {
    report.failure = read.failure().reason;
    return report;
  }
  const DeviceInfo& info = *read;
  report.reported = info.size_bytes;
  const std::string undo_path = probe_undo_path(safety.undo_folder, device, info.size_bytes);
  const LeftProbes left = put_back_left_probes(device, undo_path);
  report.left_put_back = left.put_back;
  if (!left.failure.empty()) {
    report.failure = "can't put back the blocks an earlier check left: " + left.failure;
    return report;
  }
  // A format run's check makes each probe block a seek of a stick's: as few as find the same lies.
  const ProbePlan plan = plan_capacity_probe(info.size_bytes, info.sector_size, safety.put_back ? 0 : kCheckPushOut);
  Prober prober(device, plan.block, info.size_bytes, safety, undo_path, report);
  std::vector<std::vector<std::uint8_t>> readings;
  std::vector<StrayMarker> strays;
  if (!probe_round(prober, plan.offsets, run_id, &readings, &strays, true)) return report;

  ProbeFindings found = find_bad(plan.offsets, plan.block, readings, run_id, info.size_bytes);
  // A marker found out of place at the start: its block wraps onto it, at
  // whatever period, and lies beyond the real capacity.
  for (const StrayMarker& stray : strays) {
    if (stray.written_for <= stray.found_at) continue;
    const std::uint64_t period = stray.written_for - stray.found_at;
    if (stray.written_for < found.lowest_bad) found.lowest_bad = stray.written_for;
    if (found.period == 0 || period < found.period) found.period = period;
  }
  std::uint64_t real = info.size_bytes;
  if (found.lowest_bad < info.size_bytes) {
    std::uint64_t good_end = 0;
    for (std::uint64_t at : plan.offsets) {
      if (at < found.lowest_bad) good_end = at + plan.block;
    }
    if (found.period > 0 && found.period >= good_end && found.period <= found.lowest_bad) {
      // Writes wrap onto the start every `period` bytes, or every fraction of it.
      if (!shortest_period(prober, found.period, run_id, &real)) return report;
    } else if (!bisect(prober, good_end, found.lowest_bad, run_id, info.size_bytes, &real)) {
      return report;
    }
  }
  report.real = real;
  report.checked = true;
  return report;
}

}  // namespace kelvorn
