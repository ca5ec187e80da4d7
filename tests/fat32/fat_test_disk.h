// Test disks for the FAT32 formatter: a disk (memory or image file), given its
// partitions with write_primary_table (job/primary_table.h), handed to the
// formatter through the disk namespace behind a fault-injecting wrapper; and
// a partition copied out of an image for the checkers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

// Copies bytes [offset, offset + length) of the file at `source` into a new
// sparse file of `length` bytes at `target`, reading only the data the source
// holds (holes stay holes). False when a file request failed.
bool extract_sparse_range(const std::string& source, std::uint64_t offset, std::uint64_t length,
                          const std::string& target);

}  // namespace kelvorn::test
