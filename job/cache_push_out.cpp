// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/cache_push_out.h"

#include <algorithm>
#include <vector>

namespace kelvorn {

bool push_out_device_cache(DiskDevice& device, std::uint64_t bytes, std::uint64_t disk_size,
                           const std::function<bool()>& stop, const PushOutReading& seen) {
  constexpr std::uint64_t kRequest = 1ull << 20;
  const std::uint64_t end = std::min(bytes, disk_size);
  std::vector<std::uint8_t> chunk(kRequest);
  for (std::uint64_t at = 0; at < end && !(stop && stop()); at += kRequest) {
    const std::size_t length = static_cast<std::size_t>(std::min(kRequest, end - at));
    if (device.read_uncached(at, chunk.data(), length)) return false;
    if (seen) seen(at, chunk.data(), length);
    if (device.seek(at)) return false;
    const Result<Moved> moved = device.write(chunk.data(), length);
    if (!moved || moved->bytes != length) return false;
  }
  return ok(device.flush());
}

}  // namespace kelvorn
