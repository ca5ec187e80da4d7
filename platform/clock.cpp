// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace kelvorn {
namespace {

// The test seam: set only by tests, read under its lock.
std::mutex clock_mutex;
std::function<std::int64_t()> clock_source;

}  // namespace

std::optional<std::int64_t> source_date_epoch() {
  const char* text = std::getenv(kSourceDateEpochVariable);
  if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

std::int64_t clock_now() {
  {
    std::lock_guard<std::mutex> lock(clock_mutex);
    if (clock_source) return clock_source();
  }
  if (std::optional<std::int64_t> fixed = source_date_epoch()) return *fixed;
  return static_cast<std::int64_t>(std::time(nullptr));
}

ClockReading clock_read() {
  {
    std::lock_guard<std::mutex> lock(clock_mutex);
    if (clock_source) return {clock_source(), 0};
  }
  if (std::optional<std::int64_t> fixed = source_date_epoch()) return {*fixed, 0};
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto fraction = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  return {static_cast<std::int64_t>(seconds.count()), static_cast<std::uint32_t>(fraction.count())};
}

bool clock_local_time(std::int64_t seconds, std::tm* out) {
  std::time_t t = static_cast<std::time_t>(seconds);
#ifdef _WIN32
  if (source_date_epoch()) return gmtime_s(out, &t) == 0;
  return localtime_s(out, &t) == 0;
#else
  if (source_date_epoch()) return gmtime_r(&t, out) != nullptr;
  return localtime_r(&t, out) != nullptr;
#endif
}

void set_clock_source(std::function<std::int64_t()> now) {
  std::lock_guard<std::mutex> lock(clock_mutex);
  clock_source = std::move(now);
}

}  // namespace kelvorn
