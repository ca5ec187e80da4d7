// SPDX-License-Identifier: GPL-3.0-or-later
// The clock and local-time conversion, as a value a run is given, so that tests
// can fix the time and formatted images come out byte-identical run to run.
//
// Under SOURCE_DATE_EPOCH (the reproducible-builds convention: whole seconds
// since 1970-01-01 00:00 UTC, read by main()) the run's clock reads that moment
// and local time is UTC, so two runs of the same plan give the same bytes.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace kelvorn {

constexpr const char* kSourceDateEpochVariable = "SOURCE_DATE_EPOCH";

// One reading of the clock with its fraction of a second. A fixed clock (a
// test's, or SOURCE_DATE_EPOCH) reads with a fraction of 0, so what is derived
// from it stays the same run to run.
struct ClockReading {
  std::int64_t seconds = 0;       // since 1970-01-01 00:00 UTC
  std::uint32_t nanoseconds = 0;  // 0 to 999,999,999
};

class Clock {
 public:
  // The system's clock, local time in the process's time zone.
  Clock() = default;
  // Always reads `seconds`; local time stays in the process's time zone (tests).
  static Clock fixed_at(std::int64_t seconds) { return Clock(seconds, false); }
  // Always reads `seconds`, and local time is UTC (SOURCE_DATE_EPOCH).
  static Clock reproducible_at(std::int64_t seconds) { return Clock(seconds, true); }

  // Whether it always reads one moment (a test's clock, SOURCE_DATE_EPOCH).
  bool fixed() const { return fixed_.has_value(); }

  // Whole seconds since 1970-01-01 00:00 UTC.
  std::int64_t now() const;
  ClockReading read() const;
  // Converts to local time. False when it cannot.
  bool local_time(std::int64_t seconds, std::tm* out) const;

 private:
  Clock(std::int64_t seconds, bool utc) : fixed_(seconds), utc_(utc) {}

  std::optional<std::int64_t> fixed_;
  bool utc_ = false;
};

// The moment a SOURCE_DATE_EPOCH value names: a non-negative decimal number of
// seconds. *moment is nothing for no value or an empty one (the variable
// counts as unset). False for anything else ("1.5", "-3", "abc", " 1"), and
// for a moment after the year 9999.
bool parse_source_date_epoch(const char* text, std::optional<std::int64_t>* moment);

}  // namespace kelvorn
