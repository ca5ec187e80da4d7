// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/deferred_zeros.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/forwarding_device.h"
#include "job/byte_ranges.h"
#include "job/cache_push_out.h"

namespace kelvorn {

namespace {

// Slack above the push-out, 4 MiB. With the owed count one sector short of kVerifyPushOut, a range
// of up to 4 MiB + 512 bytes is still taken whole; ranges are never split.
constexpr std::uint64_t kMostPastPushOut = 4ull << 20;  // a range may take the owed bytes this far past it
constexpr std::uint64_t kUnit = 512;                    // owed ranges start and end on whole sectors
constexpr std::size_t kZerosRequest = 1u << 20;

}  // namespace

bool DeferredZeros::take(std::uint64_t position, std::uint64_t length) {
  // After settle nothing would write a newly owed range, so none is taken then.
  if (settled_ || length == 0 || position % kUnit != 0 || length % kUnit != 0) return false;
  // taken_ is the count at the last accepted range; written() does not lower it, so once it has
  // reached kVerifyPushOut every later range is refused.
  if (taken_ >= kVerifyPushOut || taken_ + length > kVerifyPushOut + kMostPastPushOut) return false;
  add_range(owed_, position, position + length);
  // Counted afresh rather than raised by `length`, so bytes already owed are not counted twice and
  // bytes written since the last call drop out.
  taken_ = owed_bytes();
  return true;
}

// Cuts the written bytes out of the ranges they touch, keeping what sticks out on either side:
// with [0, 4096) owed, 512 bytes written at 1024 leave [0, 1024) and [1536, 4096).
void DeferredZeros::written(std::uint64_t position, std::uint64_t length) {
  const std::uint64_t end = position + length;
  auto it = owed_.lower_bound(position);
  // The range that starts before `position` may reach into the write; as ranges lie apart, one
  // step back is enough.
  if (it != owed_.begin()) --it;
  while (it != owed_.end() && it->first < end) {
    const std::uint64_t start = it->first, stop = it->second;
    if (stop <= position) {
      ++it;
      continue;
    }
    it = owed_.erase(it);
    if (start < position) owed_[start] = position;
    // The kept tail starts at `end`, so the loop condition stops there.
    if (stop > end) it = owed_.emplace(end, stop).first;
  }
}

void DeferredZeros::blank(std::uint64_t position, void* buffer, std::size_t length) const {
  const std::uint64_t end = position + length;
  auto it = owed_.upper_bound(position);
  if (it != owed_.begin()) --it;
  for (; it != owed_.end() && it->first < end; ++it) {
    // The range stepped back to may end before `position`; then from >= to, and the unsigned to -
    // from must not be used. A read of 4096 bytes at 2048 with [4096, 8192) owed clears 2048 bytes
    // from buffer offset 2048.
    const std::uint64_t from = std::max(it->first, position), to = std::min(it->second, end);
    if (from < to) std::memset(static_cast<std::uint8_t*>(buffer) + (from - position), 0, to - from);
  }
}

std::uint64_t DeferredZeros::owed_bytes() const {
  std::uint64_t bytes = 0;
  for (const auto& [start, end] : owed_) bytes += end - start;
  return bytes;
}

Outcome DeferredZeros::settle(DiskDevice& device) {
  if (settled_) return {};
  // Set before the first write, so take refuses from here on and a settle that failed is not run
  // again.
  settled_ = true;
  const std::vector<std::uint8_t> zeros(kZerosRequest, 0);
  // The ranges leave owed_ before any write: if `device` reports its writes back to written(),
  // that changes owed_ and not the map being walked.
  settled_ranges_ = std::move(owed_);
  owed_.clear();
  for (const auto& [start, end] : settled_ranges_) {
    KELVORN_TRY(device.seek(start));
    for (std::uint64_t at = start; at < end;) {
      // A range of 2.5 MiB goes out as 1 MiB, 1 MiB and 512 KiB, all after the one seek to its
      // start.
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kZerosRequest));
      const Result<Moved> moved = device.write(zeros.data(), n);
      if (!moved) return moved.failure();
      if (moved->bytes != n) return Failure("a write of zeros stopped short", moved->stopped);
      at += n;
    }
  }
  return {};
}

namespace {

class DeferringDevice : public PositionedDevice {
 public:
  DeferringDevice(std::unique_ptr<DiskDevice> inner, DeferredZeros& zeros)
      : PositionedDevice(std::move(inner)), zeros_(zeros) {}

  Outcome read_uncached(std::uint64_t position, void* buffer, std::size_t length) override {
    Outcome failed = inner().read_uncached(position, buffer, length);
    if (!failed) zeros_.blank(position, buffer, length);
    return failed;
  }
  Outcome write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data, std::uint64_t length,
                     std::uint64_t position) override {
    // The range stops being owed before the copy starts, whatever the copy's outcome.
    zeros_.written(position, length);
    return inner().write_from(source, source_offset, data, length, position);
  }
  bool zero_range(std::uint64_t position, std::uint64_t length) override {
    const bool zeroed = inner().zero_range(position, length);
    // Only a range the inner device did zero is taken out; after a refusal the owed ranges stand
    // as they were.
    if (zeroed) zeros_.written(position, length);
    return zeroed;
  }
  bool reads_as_zeros(std::uint64_t position, std::uint64_t length) override {
    if (inner().reads_as_zeros(position, length)) return true;
    // The order matters: take changes the owed ranges, so it is asked last, once the inner device
    // has no zeros there already and is of the kind that takes part.
    return inner().zeros_by_reading() && zeros_.take(position, length);
  }

 private:
  void read_at(std::uint64_t position, void* buffer, std::size_t bytes) override { zeros_.blank(position, buffer, bytes); }
  void written_at(std::uint64_t position, const void*, std::size_t bytes) override { zeros_.written(position, bytes); }

  DeferredZeros& zeros_;
};

}  // namespace

std::unique_ptr<DiskDevice> deferring_zeros(std::unique_ptr<DiskDevice> device, DeferredZeros& zeros) {
  if (!device) return nullptr;
  return std::make_unique<DeferringDevice>(std::move(device), zeros);
}

}  // namespace kelvorn
