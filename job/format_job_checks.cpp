// SPDX-License-Identifier: GPL-3.0-or-later
// A check on the partitions of a run before anything is written, beyond
// fitting the disk: every FAT32 partition gets enough clusters to be read as
// FAT32 everywhere.
#include "fat32/fat_formatter.h"
#include "job/format_job.h"
#include "job/partition_table.h"

namespace kelvorn {

int first_small_fat32_slot(const PartitionPlan& plan, const std::uint8_t mbr_types[kMaxPartitions],
                           const std::int32_t cylinders[kMaxPartitions], const DiskGeometry& geometry) {
  DriveLayoutInformationEx layout;
  build_layout(plan.count, mbr_types, cylinders, geometry, &layout);
  for (int slot = 0; slot < plan.count && slot < kMaxPartitions; ++slot) {
    if (is_ext2(plan.types[slot])) continue;
    const PartitionInformationEx& entry = layout.PartitionEntry[slot_entry_index(slot, plan.count)];
    const auto length = static_cast<std::uint64_t>(entry.PartitionLength);
    if (fat_planned_cluster_count(length, geometry.BytesPerSector) < kFat32MinClusters) return slot;
  }
  return -1;
}

}  // namespace kelvorn
