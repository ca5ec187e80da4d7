// SPDX-License-Identifier: GPL-3.0-or-later
// The clock and local-time conversion, behind one seam so that tests can fix
// the time and formatted images come out byte-identical run to run.
//
// When SOURCE_DATE_EPOCH is set (the reproducible-builds convention: whole
// seconds since 1970-01-01 00:00 UTC), the clock reads that moment and local
// time is UTC, so two runs of the same plan give the same bytes.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>

namespace kelvorn {

constexpr const char* kSourceDateEpochVariable = "SOURCE_DATE_EPOCH";

// Whole seconds since 1970-01-01 00:00 UTC.
std::int64_t clock_now();

// One reading of the clock with its fraction of a second. A fixed clock (set
// by a test, or SOURCE_DATE_EPOCH) reads with a fraction of 0, so what is
// derived from it stays the same run to run.
struct ClockReading {
  std::int64_t seconds = 0;       // since 1970-01-01 00:00 UTC
  std::uint32_t nanoseconds = 0;  // 0 to 999,999,999
};
ClockReading clock_read();

// Converts to local time (the process's time zone; UTC under SOURCE_DATE_EPOCH).
// False when it cannot.
bool clock_local_time(std::int64_t seconds, std::tm* out);

// The moment SOURCE_DATE_EPOCH names, when it is set to a decimal number of seconds.
std::optional<std::int64_t> source_date_epoch();

// Replaces the clock; an empty function restores the system clock.
void set_clock_source(std::function<std::int64_t()> now);

// Fixes the clock for the life of the object.
class ScopedClock {
 public:
  explicit ScopedClock(std::int64_t seconds) {
    set_clock_source([seconds] { return seconds; });
  }
  ~ScopedClock() { set_clock_source(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace kelvorn
