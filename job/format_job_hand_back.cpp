// SPDX-License-Identifier: GPL-3.0-or-later
// Letting go of the disk at the end of a run, and waiting for the system.
#include <functional>

#include "job/format_job.h"
#include "platform/disk_settle.h"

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
