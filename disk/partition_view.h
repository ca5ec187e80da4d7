// SPDX-License-Identifier: GPL-3.0-or-later
// The one partition a formatter may touch: a window of the disk given by the
// partition's byte offset and length, with the disk's sector size.
//
// Positions are relative to the partition's first byte. A transfer or zeroing
// request that would reach outside the window fails before it gets to the
// device, so a formatter cannot write a byte of another partition or of the
// table, whatever its arithmetic does.
//
// The view also carries the run's seams: the clock and the UUID source the
// formatter stamps into the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/disk_device.h"
#include "base/failure.h"
#include "base/seams.h"

namespace kelvorn {

// Reports the progress of a long step: bytes done of bytes to do.
using ProgressFn = std::function<void(std::uint64_t done, std::uint64_t total)>;

// What make_zeros keeps of one partition: its buffers, and whether reading
// first still pays off.
struct ZeroScan {
  std::vector<std::uint8_t> read, zeros;  // made on first use
  bool looked = false;            // a first look found mostly zeros: reads go on in full size
  std::uint64_t blind_bytes = 0;  // bytes to write before the next look, once a look found data
};

class PartitionView {
 public:
  PartitionView(DiskDevice& device, std::uint64_t offset, std::uint64_t length, std::uint32_t sector_size,
                Seams seams = {})
      : device_(&device), offset_(offset), length_(length), sector_size_(sector_size), seams_(std::move(seams)) {}

  std::uint64_t offset() const { return offset_; }
  std::uint64_t length() const { return length_; }
  std::uint32_t sector_size() const { return sector_size_; }
  const Seams& seams() const { return seams_; }

  // Positions the disk at the partition's first byte plus `offset` (at most
  // the partition's length). Refused, without a request, for a position outside.
  Outcome seek(std::uint64_t offset);
  // Transfers `length` bytes at the current position, which advances by the
  // bytes moved. Refused, without a request, when the range does not lie inside
  // the partition or no position was set; fails with the device's reason when
  // the request fails or moves fewer bytes.
  Outcome read(void* buffer, std::size_t length);
  Outcome write(const void* buffer, std::size_t length);
  // Writes `length` bytes at the current position, which advances by them:
  // `data` bytes of `source` from `source_offset`, then zeros (see
  // DiskDevice::write_from). Refused, without a request, when the range does
  // not lie inside the partition or no position was set; a source that could
  // not be read fails with its own text (naming the file), the disk with its reason.
  Outcome write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data, std::uint64_t length);
  // The device's own zeroing request for [offset, offset + length) of the
  // partition (see DiskDevice::zero_range). False, without a request, for a
  // range outside the partition. Leaves the position unset.
  bool zero_range(std::uint64_t offset, std::uint64_t length);
  // Whether [offset, offset + length) of the partition is known to read as
  // zeros already (see DiskDevice::reads_as_zeros); false outside it.
  bool reads_as_zeros(std::uint64_t offset, std::uint64_t length);
  // Makes [offset, offset + length) of the partition read as zeros at the
  // least cost to the disk: nothing where it is known to read so already; on a
  // disk whose zeros are better read (see DiskDevice::zeros_by_reading), reads
  // it in large requests and writes zeros only over what is not zero yet,
  // and, once the reads keep finding data, writes without reading first; on
  // other disks the disk's zeroing request, or written zeros where it has
  // none. Fails with the device's reason, or refused for a range outside the
  // partition. Leaves the position unset.
  Outcome make_zeros(std::uint64_t offset, std::uint64_t length);
  // Whether the disk's zeros are better read first (see DiskDevice::zeros_by_reading).
  bool zeros_by_reading() const { return device_->zeros_by_reading(); }
  // Passes on the hint that [offset, offset + length) of the partition is
  // about to be written in parts (see DiskDevice::will_write); nothing for a
  // range outside the partition.
  void will_write(std::uint64_t offset, std::uint64_t length);

 private:
  bool inside(std::uint64_t offset, std::uint64_t length) const {
    return offset <= length_ && length <= length_ - offset;
  }
  // Zeros written over [offset, offset + length), in large requests.
  Outcome write_zeros(std::uint64_t offset, std::uint64_t length);
  // Reads [offset, offset + length) and writes zeros over what is not zero;
  // *mostly_data when more than half of its sectors held data.
  Outcome zero_what_reads_otherwise(std::uint64_t offset, std::size_t length, bool* mostly_data);
  // A transfer's answer: the device's reason when it failed or ended short.
  Outcome moved(const Result<Moved>& moved, std::size_t length);
  // A request outside the partition, refused before it reaches the device: no reason.
  static Outcome refused() { return system_failure({}); }

  DiskDevice* device_;
  std::uint64_t offset_, length_;
  std::uint32_t sector_size_;
  Seams seams_;
  std::uint64_t position_ = 0;
  bool positioned_ = false;
  ZeroScan zero_scan_;
};

// A formatter's failure: `what`, with the system's reason from `request`, the
// answer of the request that failed ("write at byte 4096 of /tmp/x.img: No
// space left on device"); `what` alone when the step failed before a request
// reached the device.
inline Failure request_failure(const Outcome& request, std::string what) {
  return request ? request->under(std::move(what)) : Failure(std::move(what));
}

// What a formatter says of a write to its partition that failed.
constexpr const char* kPartitionWriteError = "write error";

}  // namespace kelvorn
