// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/clock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace kelvorn {
namespace {

// Supplies the time from the system or from a fixed moment, and parses the text that can name such
// a moment. A fixed moment answers both now() and read(), while the UTC flag matters only to
// local_time, which converts the seconds it is given.
constexpr long long kLatestMoment = 253402300799;  // 9999-12-31 23:59:59 UTC

}  // namespace

bool parse_source_date_epoch(const char* text, std::optional<std::int64_t>* moment) {
  moment->reset();
  if (text == nullptr || *text == '\0') return true;
  for (const char* c = text; *c != '\0'; ++c) {
    // strtoll would accept leading blanks, a sign or trailing text, so every character is checked
    // first.
    if (*c < '0' || *c > '9') return false;
  }
  errno = 0;
  const long long seconds = std::strtoll(text, nullptr, 10);
  if (errno != 0 || seconds > kLatestMoment) return false;
  *moment = static_cast<std::int64_t>(seconds);
  return true;
}

std::int64_t Clock::now() const {
  if (fixed_) return *fixed_;
  return static_cast<std::int64_t>(std::time(nullptr));
}

ClockReading Clock::read() const {
  if (fixed_) return {*fixed_, 0};
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // floor keeps the fraction non-negative before 1970: -0.25 s becomes -1 s and 750,000,000 ns.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto fraction = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  return {static_cast<std::int64_t>(seconds.count()), static_cast<std::uint32_t>(fraction.count())};
}

bool Clock::local_time(std::int64_t seconds, std::tm* out) const {
  std::time_t t = static_cast<std::time_t>(seconds);
#ifdef _WIN32
  if (utc_) return gmtime_s(out, &t) == 0;
  return localtime_s(out, &t) == 0;
#else
  if (utc_) return gmtime_r(&t, out) != nullptr;
  return localtime_r(&t, out) != nullptr;
#endif
}

}  // namespace kelvorn
