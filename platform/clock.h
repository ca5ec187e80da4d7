// The clock and local-time conversion, behind one seam so that tests can fix
// the time and formatted images come out byte-identical run to run.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace kelvorn {

// Whole seconds since 1970-01-01 00:00 UTC.
std::int64_t clock_now();

// Converts to local time (the process's time zone). False when it cannot.
bool clock_local_time(std::int64_t seconds, std::tm* out);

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
