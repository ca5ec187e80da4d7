// SPDX-License-Identifier: GPL-3.0-or-later
// A stick's controller may keep what was written last in a cache (RAM or fast
// flash) and answer reads of it from there, whatever the medium kept. Before
// anything written is read back to be judged, the cache is made to let go of
// it: the disk's first kCachePushOut bytes (real on every stick, counterfeit
// or not) are read and written again as they are, so that the cache fills
// with them. Their contents stay as they were, whatever stops the rewrite.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/disk_device.h"

namespace kelvorn {

// The largest controller cache the push-out defeats.
constexpr std::uint64_t kCachePushOut = 64ull << 20;

// Rewrites the first min(kCachePushOut, disk_size) bytes of `device` with what
// they hold, in large requests, and flushes. Stops early (true, flushed) once
// `stop` says so. False when a request fails (the device's last_failure).
bool push_out_device_cache(DiskDevice& device, std::uint64_t disk_size, const std::function<bool()>& stop = {});

}  // namespace kelvorn
