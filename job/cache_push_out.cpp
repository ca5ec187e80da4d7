// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/cache_push_out.h"

#include <algorithm>
#include <vector>

namespace kelvorn {

// Walks the disk upwards, either jumping a skip range or reading up to 1 MiB and writing it back
// in place; `stop` is asked only between requests, so a chunk once read is also written.
Outcome push_out_device_cache(DiskDevice& device, std::uint64_t bytes, std::uint64_t disk_size,
                              const std::function<bool()>& stop, const PushOutReading& seen, const PushOutSkips& skip) {
  constexpr std::uint64_t kRequest = 1ull << 20;
  std::vector<std::uint8_t> chunk(kRequest);
  auto next_skip = skip.begin();
  for (std::uint64_t at = 0, left = bytes; at < disk_size && left > 0 && !(stop && stop());) {
    while (next_skip != skip.end() && next_skip->second <= at) ++next_skip;
    if (next_skip != skip.end() && next_skip->first <= at) {
      // `left` stays as it is: with 64 MiB asked and [0, 4 MiB) skipped, the rewrite covers 4 to
      // 68 MiB.
      at = next_skip->second;
      continue;
    }
    std::uint64_t end = std::min({at + kRequest, at + left, disk_size});
    // A skip starting at 1.5 MiB cuts the request from 1 MiB to 512 KiB.
    if (next_skip != skip.end()) end = std::min(end, next_skip->first);
    const auto length = static_cast<std::size_t>(end - at);
    KELVORN_TRY(device.read_uncached(at, chunk.data(), length));
    if (seen) seen(at, chunk.data(), length);
    KELVORN_TRY(device.seek(at));
    const Result<Moved> moved = device.write(chunk.data(), length);
    KELVORN_TRY(moved);
    if (moved->bytes != length) return system_failure(moved->stopped);
    at += length, left -= length;
  }
  return device.flush();
}

}  // namespace kelvorn
