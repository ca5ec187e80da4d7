// SPDX-License-Identifier: GPL-3.0-or-later
// Letting go of a disk after a run or a format, and waiting for the system.
#include <functional>

#include "disk/disk_session.h"
#include "os/disk_settle.h"

namespace kelvorn {

bool hand_back_disk(std::unique_ptr<DiskSession>& session) {
  DiskDevice& device = session->device();
  DiskSettle settle(device.kernel_name());  // watching before the closing, whose events it waits for
  const std::function<bool()> partitions_seen = device.partitions_check();
  device.hand_back();
  session.reset();
  settle.wait();
  return !partitions_seen || partitions_seen();
}

}  // namespace kelvorn
