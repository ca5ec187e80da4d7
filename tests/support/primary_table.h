// SPDX-License-Identifier: GPL-3.0-or-later
// A partition table of primary partitions at places the caller chooses, written
// onto a disk device the caller holds open: how tests and benchmarks give a
// disk exact partitions. (The format job builds its table from the plan and the
// disk's cylinders instead: see disk/partition_table.h.)
#pragma once

#include <cstdint>
#include <vector>

#include "base/disk_device.h"
#include "table/mbr.h"
#include "table/partition_layout.h"

namespace kelvorn {

struct PrimaryPartition {
  std::uint64_t offset = 0;  // bytes from the start of the disk
  std::uint64_t length = 0;  // bytes; 0 leaves the entry empty
  std::uint8_t mbr_type = kMbrTypeFat32Lba;
};

// The four-entry layout whose entry k is parts[k]. False, with nothing built,
// for more than four parts.
bool build_primary_layout(const std::vector<PrimaryPartition>& parts, std::uint32_t sector_size,
                          PartitionLayout* layout);

// Writes `layout` as the table of `device` through the disk layer, as the
// format job does: the geometry, an empty table with the disk signature, then
// the layout. The device stays the caller's. False when a request failed.
bool write_device_layout(DiskDevice& device, const PartitionLayout& layout);

// Both of the above: a fresh MBR whose primary entries are `parts`.
bool write_primary_table(DiskDevice& device, const std::vector<PrimaryPartition>& parts);

}  // namespace kelvorn
