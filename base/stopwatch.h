// SPDX-License-Identifier: GPL-3.0-or-later
// The seconds a run has taken, as a value a run is given: the system's
// steady clock, or in tests one that reads what the test says, so that speed
// and time left come out the same run to run.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace kelvorn {

class Stopwatch {
 public:
  // Seconds of the system's steady clock.
  Stopwatch() = default;
  // Reads `seconds()` (a test's clock).
  explicit Stopwatch(std::function<double()> seconds) : read_(std::move(seconds)) {}

  // Seconds since some fixed moment; only differences mean anything.
  double seconds() const {
    if (read_) return read_();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

 private:
  std::function<double()> read_;
};

}  // namespace kelvorn
