// SPDX-License-Identifier: GPL-3.0-or-later
// A stick's controller may keep what was written last in a cache (RAM or fast
// flash) and answer reads of it from there, whatever the medium kept. Before
// anything written is read back to be judged, the cache is made to let go of
// it: the disk's first bytes (real on every stick, counterfeit or not) are
// read and written again as they are, so that the cache fills with them.
// Their contents stay as they were, whatever stops the rewrite.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "base/disk_device.h"
#include "job/byte_ranges.h"

namespace kelvorn {

// The largest controller cache the capacity check defeats, and the one the
// read-back after a format run defeats: each writes this many bytes between
// writing what it judges and reading it back, so that none of it can still be
// in a cache. The read-back's is the larger, so that a stick whose cache hides
// its lie from the check is still caught before the run says it succeeded.
constexpr std::uint64_t kCheckPushOut = 64ull << 20;
constexpr std::uint64_t kVerifyPushOut = 256ull << 20;

// What the push-out read at `offset` (`length` bytes), before it is written again.
using PushOutReading = std::function<void(std::uint64_t offset, const std::uint8_t* bytes, std::size_t length)>;

// Ranges a push-out leaves alone: (start, end), ascending.
using PushOutSkips = ByteRanges;

// Rewrites `bytes` bytes from the start of `device` (up to `disk_size`) with
// what they hold, in large requests, and flushes; bytes in `skip` are passed
// over and not counted. `seen` is shown every request's bytes. Stops early
// (flushed) once `stop` says so. Fails with the reason of the request that
// failed.
Outcome push_out_device_cache(DiskDevice& device, std::uint64_t bytes, std::uint64_t disk_size,
                              const std::function<bool()>& stop = {}, const PushOutReading& seen = {},
                              const PushOutSkips& skip = {});

}  // namespace kelvorn
