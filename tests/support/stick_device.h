// SPDX-License-Identifier: GPL-3.0-or-later
// A stick's speed in-process: a wrapper around another disk that counts every
// read and write on a stick's model clock (see stick_model.h), has no zeroing
// request of its own, and asks for zeros to be read first, as a USB stick
// does. For unit tests of what a run costs a stick and of the zero-skipping.
#pragma once

#include "base/disk_device.h"
#include "tests/support/stick_model.h"

namespace kelvorn::test {

class StickDevice : public DiskDevice {
 public:
  // The inner disk is not owned and must outlive the wrapper.
  StickDevice(DiskDevice& inner, const StickCosts& costs) : inner_(inner), clock_(costs) {}

  const StickFigures& figures() const { return figures_; }

  Result<DeviceInfo> info() override { return inner_.info(); }
  Outcome seek(std::uint64_t position) override;
  Result<Moved> read(void* buffer, std::size_t length) override;
  Result<Moved> write(const void* buffer, std::size_t length) override;
  Outcome read_uncached(std::uint64_t position, void* buffer, std::size_t length) override;
  bool zero_range(std::uint64_t, std::uint64_t) override { return false; }
  bool zeros_by_reading() const override { return true; }
  Outcome flush() override { return inner_.flush(); }
  Outcome refresh() override { return inner_.refresh(); }
  void settle() override { inner_.settle(); }

 private:
  DiskDevice& inner_;
  StickClock clock_;
  StickFigures figures_;
  std::uint64_t position_ = 0;
};

}  // namespace kelvorn::test
