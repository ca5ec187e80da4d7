// SPDX-License-Identifier: GPL-3.0-or-later
// Ranges of a partition made to read as zeros. On a stick a read costs a
// fraction of a write, and a new stick, or one formatted before, already reads
// as zeros almost everywhere a file system's tables go: so the range is read
// first and only what is not zero is written. Where a look finds mostly data
// (a stick full of old files), reading first would only add to the writes:
// the next stretch is written without reading, and a look after it tells
// whether the data goes on.
#include <algorithm>
#include <cstring>

#include "disk/partition_view.h"

namespace kelvorn {

namespace {

constexpr std::size_t kScanBytes = 1u << 20;         // a read, and a write of zeros, at most
constexpr std::size_t kLookBytes = 128u << 10;       // the first read, and the read after a blind stretch
constexpr std::uint64_t kBlindBytes = 64ull << 20;   // written unread once a look found mostly data
constexpr std::uint64_t kGapBytes = 64u << 10;       // zeros between two runs of data, written over too

bool all_zero(const std::uint8_t* bytes, std::size_t length, const std::uint8_t* zeros) {
  return std::memcmp(bytes, zeros, length) == 0;
}

}  // namespace

Outcome PartitionView::write_zeros(std::uint64_t offset, std::uint64_t length) {
  if (zero_scan_.zeros.empty()) zero_scan_.zeros.assign(kScanBytes, 0);
  KELVORN_TRY(seek(offset));
  for (std::uint64_t done = 0; done < length;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kScanBytes));
    KELVORN_TRY(write(zero_scan_.zeros.data(), n));
    done += n;
  }
  positioned_ = false;
  return {};
}

Outcome PartitionView::zero_what_reads_otherwise(std::uint64_t offset, std::size_t length, bool* mostly_data) {
  ZeroScan& z = zero_scan_;
  if (z.read.empty()) z.read.resize(kScanBytes), z.zeros.assign(kScanBytes, 0);
  // From the medium: the system's read-ahead would read as much again past the range.
  positioned_ = false;
  KELVORN_TRY(device_->read_uncached(offset_ + offset, z.read.data(), length));
  const std::size_t unit = sector_size_;
  std::size_t data_units = 0, units = 0;
  // Runs of units that are not zero, joined across short gaps, each written over as one request.
  std::size_t run_start = 0, run_end = 0;
  bool in_run = false;
  for (std::size_t at = 0; at < length; at += unit, ++units) {
    const std::size_t n = std::min(unit, length - at);
    if (all_zero(z.read.data() + at, n, z.zeros.data())) continue;
    ++data_units;
    if (in_run && at - run_end > kGapBytes) {
      KELVORN_TRY(write_zeros(offset + run_start, run_end - run_start));
      in_run = false;
    }
    if (!in_run) run_start = at, in_run = true;
    run_end = at + n;
  }
  if (in_run) KELVORN_TRY(write_zeros(offset + run_start, run_end - run_start));
  *mostly_data = data_units * 2 > units;
  return {};
}

Outcome PartitionView::make_zeros(std::uint64_t offset, std::uint64_t length) {
  positioned_ = false;
  if (!inside(offset, length)) return refused();
  if (length == 0 || device_->reads_as_zeros(offset_ + offset, length)) return {};
  if (!device_->zeros_by_reading()) {
    if (device_->zero_range(offset_ + offset, length)) return {};
    return write_zeros(offset, length);
  }
  // The parts of sectors at either end are written; whole sectors are read first.
  const std::uint64_t unit = sector_size_, end = offset + length;
  const std::uint64_t first = (offset + unit - 1) / unit * unit, last = end / unit * unit;
  if (first >= last) return write_zeros(offset, length);
  if (first > offset) KELVORN_TRY(write_zeros(offset, first - offset));
  if (end > last) KELVORN_TRY(write_zeros(last, end - last));
  offset = first, length = last - first;
  ZeroScan& z = zero_scan_;
  while (length > 0) {
    if (z.blind_bytes > 0) {
      const std::uint64_t n = std::min(length, z.blind_bytes);
      KELVORN_TRY(write_zeros(offset, n));
      z.blind_bytes -= n, offset += n, length -= n;
      continue;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, z.looked ? kScanBytes : kLookBytes));
    bool mostly_data = false;
    KELVORN_TRY(zero_what_reads_otherwise(offset, n, &mostly_data));
    z.looked = !mostly_data;
    if (mostly_data) z.blind_bytes = kBlindBytes;
    offset += n, length -= n;
  }
  positioned_ = false;
  return {};
}

}  // namespace kelvorn
