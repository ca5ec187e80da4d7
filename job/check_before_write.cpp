// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/check_before_write.h"

#include "fat32/fat_formatter.h"
#include "fat32/fat_geometry.h"
#include "job/format_job.h"
#include "disk/label_rules.h"
#include "disk/partition_table.h"
#include "disk/size_rules.h"

namespace kelvorn {

namespace {

// The partition's geometry, computed into it, or its formatter's refusal.
Outcome compute_geometry(const PreparedRun& run, PreparedPartition& partition) {
  const DiskGeometryEx& geometry = run.geometry;
  const PartitionWindow window = run.window(partition);
  const std::uint64_t length = window.length;
  if (is_exfat(partition.filesystem)) {
    ExfatGeometry& exfat = partition.geometry.emplace<ExfatGeometry>();
    return exfat_compute_geometry(window.offset, length, geometry.Geometry.BytesPerSector, &exfat);
  }
  if (is_ext2(partition.filesystem)) {
    Ext2Geometry& ext2 = partition.geometry.emplace<Ext2Geometry>();
    return ext2_compute_geometry(length, geometry, &ext2);
  }
  FatGeometry& fat = partition.geometry.emplace<FatGeometry>();
  return fat_compute_geometry(length, geometry.Geometry, &fat);
}

// The first partition its formatter would refuse, with the partition and what
// does not fit as the reason; nothing when every one is computed.
Outcome formatter_refusal(const PartitionPlan& plan, PreparedRun& run) {
  for (int slot = 0; slot < run.count; ++slot) {
    PreparedPartition& partition = run.partitions[slot];
    if (Outcome refused = compute_geometry(run, partition)) {
      return Failure(refused->what, partition_title(slot, plan.types[slot], plan.labels[slot]) + ": " + refused->reason);
    }
  }
  return {};
}

// The first FAT32 slot that gets fewer than 65,525 clusters, or -1.
int first_small_fat32_slot(const PreparedRun& run) {
  for (int slot = 0; slot < run.count; ++slot) {
    const auto* fat = std::get_if<FatGeometry>(&run.partitions[slot].geometry);
    if (fat && fat->cluster_count < kFat32MinClusters) return slot;
  }
  return -1;
}

}  // namespace

std::int64_t fewest_fat32_cylinders(const DiskGeometry& geometry) {
  const std::uint64_t per_cylinder = bytes_per_cylinder(geometry);
  if (per_cylinder == 0) return 0;
  const std::uint64_t track = std::uint64_t{geometry.SectorsPerTrack} * geometry.BytesPerSector;
  const auto cylinders = static_cast<std::int64_t>(geometry.Cylinders);
  std::int64_t fewest = static_cast<std::int64_t>((kMinFat32Bytes + per_cylinder - 1) / per_cylinder);
  // The cluster count grows with the size: the first size that gets enough.
  for (; fewest <= cylinders; ++fewest) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(fewest) * per_cylinder;
    if (bytes > track && fat_planned_cluster_count(bytes - track, geometry.BytesPerSector) >= kFat32MinClusters) {
      return fewest;
    }
  }
  return 0;
}

Outcome check_before_write(const PartitionPlan& plan, PreparedRun& run) {
  if (Outcome refused = formatter_refusal(plan, run)) return refused;
  if (std::string message = plan_label_message(plan); !message.empty()) return Failure(message);
  if (const int slot = first_small_fat32_slot(run); slot >= 0) {
    return Failure(size_message_text(SizeMessage::AtLeast32Mb), {},
                   partition_title(slot, plan.types[slot], plan.labels[slot]));
  }
  return {};
}

}  // namespace kelvorn
