// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/cache_push_out.h"

#include <algorithm>
#include <vector>

namespace kelvorn {

Outcome push_out_device_cache(DiskDevice& device, std::uint64_t bytes, std::uint64_t disk_size,
                              const std::function<bool()>& stop, const PushOutReading& seen) {
  constexpr std::uint64_t kRequest = 1ull << 20;
  const std::uint64_t end = std::min(bytes, disk_size);
  std::vector<std::uint8_t> chunk(kRequest);
  for (std::uint64_t at = 0; at < end && !(stop && stop()); at += kRequest) {
    const std::size_t length = static_cast<std::size_t>(std::min(kRequest, end - at));
    KELVORN_TRY(device.read_uncached(at, chunk.data(), length));
    if (seen) seen(at, chunk.data(), length);
    KELVORN_TRY(device.seek(at));
    const Result<Moved> moved = device.write(chunk.data(), length);
    KELVORN_TRY(moved);
    if (moved->bytes != length) return system_failure(moved->stopped);
  }
  return device.flush();
}

}  // namespace kelvorn
