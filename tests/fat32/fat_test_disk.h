// Test disks for the FAT32 formatter: a disk (memory or image file), given its
// partitions with write_primary_table (job/primary_table.h), handed to the
// formatter through the disk namespace behind a fault-injecting wrapper.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/disk_device.h"
#include "platform/disk_namespace.h"
#include "platform/fault_device.h"

namespace kelvorn::test {

// Serves `device` as every drive number, each opener getting a fresh
// FaultDevice that counts into `script`. Installed for the object's life.
class ServedDisk {
 public:
  ServedDisk(DiskDevice& device, FaultScript& script);

 private:
  ScopedDriveProvider provider_;
};

}  // namespace kelvorn::test
