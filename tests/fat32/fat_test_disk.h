// Test disks for the FAT32 formatter: a disk (memory or image file) with an MBR
// table of partitions at chosen byte offsets and lengths, handed to the
// formatter through the disk namespace behind a fault-injecting wrapper.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "job/disk_layout_types.h"
#include "platform/disk_device.h"
#include "platform/disk_namespace.h"
#include "platform/fault_device.h"

namespace kelvorn::test {

struct PartitionSpan {
  std::uint64_t offset;  // bytes from the start of the disk
  std::uint64_t length;  // bytes
};

// Writes an MBR table whose primary entries are `spans` (at most four, FAT32
// type; a span of length 0 leaves its entry empty) with the disk layer's own
// requests. False when a request failed.
bool write_partition_table(DiskDevice& device, const std::vector<PartitionSpan>& spans);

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
