// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/check_before_write.h"

#include "ext2/format_ext2.h"
#include "fat32/fat_formatter.h"
#include "fat32/format_fat32.h"
#include "job/format_job.h"
#include "disk/label_rules.h"
#include "disk/partition_table.h"
#include "disk/size_rules.h"

namespace kelvorn {

namespace {

// The message of the first partition its formatter would refuse, with the
// partition and what does not fit on the next line; empty when none.
std::string formatter_refusal(const PartitionPlan& plan, const PartitionLayout& layout,
                              const DiskGeometryEx& geometry) {
  std::string reason;
  for (int slot = 0; slot < plan.count; ++slot) {
    const std::uint64_t length = layout.entries[slot_entry_index(slot, plan.count)].length;
    const char* failure = is_ext2(plan.types[slot]) ? ext2_check_partition(length, geometry, &reason)
                                                    : fat_check_partition(length, geometry.Geometry, &reason);
    if (failure) {
      return std::string(failure) + "\n" + partition_title(slot, plan.types[slot], plan.labels[slot]) + ": " + reason;
    }
  }
  return {};
}

// The first FAT32 slot that would get fewer than 65,525 clusters, or -1.
int first_small_fat32_slot(const PartitionPlan& plan, const PartitionLayout& layout,
                           std::uint32_t bytes_per_sector) {
  for (int slot = 0; slot < plan.count && slot < kMaxPartitions; ++slot) {
    if (is_ext2(plan.types[slot])) continue;
    const std::uint64_t length = layout.entries[slot_entry_index(slot, plan.count)].length;
    if (fat_planned_cluster_count(length, bytes_per_sector) < kFat32MinClusters) return slot;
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

WriteRefusal check_before_write(const PartitionPlan& plan, const PartitionLayout& layout,
                                const DiskGeometryEx& geometry) {
  if (std::string message = formatter_refusal(plan, layout, geometry); !message.empty()) return {message, {}};
  if (std::string message = plan_label_message(plan); !message.empty()) return {message, {}};
  if (const int slot = first_small_fat32_slot(plan, layout, geometry.Geometry.BytesPerSector); slot >= 0) {
    return {size_message_text(SizeMessage::AtLeast32Mb), partition_title(slot, plan.types[slot], plan.labels[slot])};
  }
  return {};
}

}  // namespace kelvorn
