// SPDX-License-Identifier: GPL-3.0-or-later
// Serving a test disk through the disk namespace: every drive number opens
// `device` behind a fresh FaultDevice that records into, and fails as told by,
// `script` (shared across re-opens). Installed for the object's life.
#pragma once

#include <memory>

#include "platform/disk_device.h"
#include "platform/disk_namespace.h"
#include "tests/support/fault_device.h"

namespace kelvorn::test {

class ServedDisk {
 public:
  ServedDisk(DiskDevice& device, FaultScript& script)
      : provider_([&device, &script](int, bool) { return std::make_unique<FaultDevice>(device, script); }) {}

 private:
  ScopedDriveProvider provider_;
};

}  // namespace kelvorn::test
