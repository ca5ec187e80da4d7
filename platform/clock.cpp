#include "platform/clock.h"

#include <mutex>

namespace kelvorn {
namespace {

std::mutex clock_mutex;
std::function<std::int64_t()> clock_source;

}  // namespace

std::int64_t clock_now() {
  {
    std::lock_guard<std::mutex> lock(clock_mutex);
    if (clock_source) return clock_source();
  }
  return static_cast<std::int64_t>(std::time(nullptr));
}

bool clock_local_time(std::int64_t seconds, std::tm* out) {
  std::time_t t = static_cast<std::time_t>(seconds);
  return localtime_r(&t, out) != nullptr;
}

void set_clock_source(std::function<std::int64_t()> now) {
  std::lock_guard<std::mutex> lock(clock_mutex);
  clock_source = std::move(now);
}

}  // namespace kelvorn
