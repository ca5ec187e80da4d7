// SPDX-License-Identifier: GPL-3.0-or-later
// Every refusal that the plan and the disk decide, made before the first write
// to the disk, so that a refused run leaves the disk as it found it.
#pragma once

#include <cstdint>
#include <string>

#include "disk/disk_layout_types.h"
#include "platform/partition_layout.h"
#include "disk/plan.h"

namespace kelvorn {

// Why a run is refused before its first write: the message, and the partition
// it is about ("Partition 2 FAT32 (DATA)") when the message does not name it
// itself. No message: the run may go on.
struct WriteRefusal {
  std::string message;
  std::string partition;

  bool refused() const { return !message.empty(); }
};

// On the plan's layout, built once the sizes fit the disk (check_layout_fits),
// in this order: each planned partition is one its formatter can make (the FAT32 sector count and layout,
// the ext2 geometry and table placement, computed without the disk), else the
// formatter's message with the partition and what does not fit on the next
// line; every label is one its file system takes; and every FAT32 partition
// gets enough clusters to be read as FAT32 everywhere ("Size must be at least
// 32 MB!", about that partition).
WriteRefusal check_before_write(const PartitionPlan& plan, const PartitionLayout& layout,
                                const DiskGeometryEx& geometry);

// The fewest cylinders a FAT32 partition needs on a disk of `geometry`: 32 MiB,
// and enough clusters to be read as FAT32 (on 4096-byte sectors about 257 MiB),
// even where the partition loses a track to the table. 0 when no size up to
// the whole disk is enough.
std::int64_t fewest_fat32_cylinders(const DiskGeometry& geometry);

}  // namespace kelvorn
