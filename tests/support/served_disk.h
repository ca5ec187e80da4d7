// SPDX-License-Identifier: GPL-3.0-or-later
// Serving a test disk as a disk source: every drive number opens `device`
// behind a fresh FaultDevice that records into, and fails as told by,
// `script` (shared across re-opens). Both must outlive the source.
#pragma once

#include <memory>

#include "base/disk_device.h"
#include "os/disk_namespace.h"
#include "tests/support/fault_device.h"

namespace kelvorn::test {

inline DiskSource served_disk(DiskDevice& device, FaultScript& script) {
  return DiskSource([&device, &script](int, bool) { return std::make_unique<FaultDevice>(device, script); });
}

}  // namespace kelvorn::test
