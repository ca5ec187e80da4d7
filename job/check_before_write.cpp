// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/check_before_write.h"

#include <memory>

#include "ext2/format_ext2.h"
#include "fat32/format_fat32.h"
#include "job/format_job.h"
#include "job/partition_table.h"

namespace kelvorn {

std::string check_before_write(const PartitionPlan& plan, const std::uint8_t mbr_types[kMaxPartitions],
                               const std::int32_t cylinders[kMaxPartitions], const DiskGeometryEx& geometry) {
  std::string reason;
  if (!check_layout_fits(plan.count, cylinders, geometry.Geometry, &reason)) return reason;
  auto layout = std::make_unique<DriveLayoutInformationEx>();
  build_layout(plan.count, mbr_types, cylinders, geometry.Geometry, layout.get());
  for (int slot = 0; slot < plan.count; ++slot) {
    const PartitionInformationEx& entry = layout->PartitionEntry[slot_entry_index(slot, plan.count)];
    auto length = static_cast<std::uint64_t>(entry.PartitionLength);
    const char* failure = is_ext2(plan.types[slot]) ? ext2_check_partition(length, geometry, &reason)
                                                    : fat_check_partition(length, geometry.Geometry, &reason);
    if (failure) {
      return std::string(failure) + "\n" + partition_title(slot, plan.types[slot], plan.labels[slot]) + ": " + reason;
    }
  }
  return {};
}

}  // namespace kelvorn
