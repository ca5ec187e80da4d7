// SPDX-License-Identifier: GPL-3.0-or-later
// A test wrapper around another disk: records every request and fails the Nth
// read, write, seek (or any other request) on demand.
//
// The script lives apart from the wrapper, so a test can hand fresh wrappers to
// every opener of the same disk (the job opens it, then each formatter opens it
// again) while one script counts the requests across all of them.
#pragma once

#include <cstdint>
#include <vector>

#include "base/disk_device.h"

namespace kelvorn {

enum class DeviceOp { Info, Seek, Read, Write, ZeroRange, Flush, Refresh, kCount };

enum class Fault {
  Error,  // the request fails
  Short,  // a transfer moves half of what was asked (at least one byte less)
};

struct DeviceRecord {
  DeviceOp op;
  std::uint64_t position;  // seek target, transfer or zero-range start
  std::uint64_t length;    // bytes asked for (transfers, zero ranges)
};

class FaultScript {
 public:
  // Makes the nth request (1-based, counted over the script's life) of this kind fail.
  void fail(DeviceOp op, int nth, Fault fault = Fault::Error);
  // Makes every request of this kind from the nth on fail.
  void fail_from(DeviceOp op, int nth, Fault fault = Fault::Error);

  int count(DeviceOp op) const { return counts_[static_cast<int>(op)]; }
  const std::vector<DeviceRecord>& records() const { return records_; }
  // Byte ranges written (writes and zero ranges), in request order.
  std::vector<DeviceRecord> writes() const;
  void clear_records() { records_.clear(); }

  // Counts the request and tells whether (and how) it fails.
  bool next(DeviceOp op, std::uint64_t position, std::uint64_t length, Fault* fault);

 private:
  struct Rule {
    DeviceOp op;
    int first, last;  // last < 0: no end
    Fault fault;
  };
  std::vector<Rule> rules_;
  std::vector<DeviceRecord> records_;
  int counts_[static_cast<int>(DeviceOp::kCount)] = {};
};

class FaultDevice : public DiskDevice {
 public:
  // Neither the inner disk nor the script is owned; both must outlive the wrapper.
  FaultDevice(DiskDevice& inner, FaultScript& script) : inner_(inner), script_(script) {}

  Result<DeviceInfo> info() override;
  Outcome seek(std::uint64_t position) override;
  Result<Moved> read(void* buffer, std::size_t length) override;
  Result<Moved> write(const void* buffer, std::size_t length) override;
  // Counted and failed as a read at `position`.
  Outcome read_uncached(std::uint64_t position, void* buffer, std::size_t length) override;
  bool zero_range(std::uint64_t position, std::uint64_t length) override;
  // A question, not a transfer: answered by the inner disk, never failed.
  bool reads_as_zeros(std::uint64_t position, std::uint64_t length) override {
    return inner_.reads_as_zeros(position, length);
  }
  bool zeros_by_reading() const override { return inner_.zeros_by_reading(); }
  Outcome flush() override;
  Outcome refresh() override;
  void settle() override { inner_.settle(); }
  std::string kernel_name() const override { return inner_.kernel_name(); }

 private:
  // Counts a transfer of `length` bytes and sets how much of it reaches the
  // inner disk: all of it, or half under a short fault. False under an error
  // fault (or a short fault on nothing).
  bool transfer_length(DeviceOp op, std::size_t length, std::size_t* asked);

  DiskDevice& inner_;
  FaultScript& script_;
  std::uint64_t position_ = 0;
};

}  // namespace kelvorn
