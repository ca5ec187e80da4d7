// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' short forms of disk and table requests: a flag for the answer,
// the value through an output argument, and the reason of a failure where a
// test shows or compares it.
#pragma once

#include <cstddef>
#include <string>

#include "base/disk_device.h"
#include "disk/disk.h"

namespace kelvorn::test {

// The reason of a failure; empty for success.
inline std::string reason_of(const Outcome& outcome) { return outcome ? outcome->reason : std::string(); }

template <typename T>
bool answered(const Result<T>& result, T* out) {
  if (!result) return false;
  *out = *result;
  return true;
}

inline bool device_info(DiskDevice& device, DeviceInfo* out) { return answered(device.info(), out); }

// A transfer at the current position; *moved the bytes moved (a short one succeeds).
inline bool device_read(DiskDevice& device, void* buffer, std::size_t length, std::size_t* moved) {
  Moved done;
  const bool ok = answered(device.read(buffer, length), &done);
  *moved = done.bytes;
  return ok;
}
inline bool device_write(DiskDevice& device, const void* buffer, std::size_t length, std::size_t* moved) {
  Moved done;
  const bool ok = answered(device.write(buffer, length), &done);
  *moved = done.bytes;
  return ok;
}

inline bool read_geometry(PhysicalDisk& disk, DiskGeometryEx* out) { return answered(disk_get_geometry(disk), out); }
inline bool read_layout(PhysicalDisk& disk, PartitionLayout* out) { return answered(disk_get_layout(disk), out); }

}  // namespace kelvorn::test
