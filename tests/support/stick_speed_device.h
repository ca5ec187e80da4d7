// SPDX-License-Identifier: GPL-3.0-or-later
// A disk as slow as a stick: every write takes `delay`, and zeros are written
// rather than made by a request, so that a run on it lasts long enough to
// show its speed and the time left (the screenshots, a run stopped midway).
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "base/forwarding_device.h"

namespace kelvorn::test {

class StickSpeedDevice final : public ForwardingDevice {
 public:
  StickSpeedDevice(std::unique_ptr<DiskDevice> inner, std::chrono::milliseconds delay)
      : ForwardingDevice(std::move(inner)), delay_(delay) {}
  Result<Moved> write(const void* buffer, std::size_t length) override {
    std::this_thread::sleep_for(delay_);
    return inner().write(buffer, length);
  }
  bool zero_range(std::uint64_t, std::uint64_t) override { return false; }

 private:
  std::chrono::milliseconds delay_;
};

}  // namespace kelvorn::test
