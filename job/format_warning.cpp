// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/format_warning.h"

#include <memory>

#include "disk/partition_table.h"
#include "os/partition_facts.h"

namespace kelvorn {

namespace {

void add_partition(PhysicalDisk& disk, const TablePartition& entry, FormatWarning* warning) {
  CurrentPartition partition;
  partition.number = entry.number;
  partition.bytes = entry.length;
  partition.table_type = entry.type;
  const PartitionFacts facts = system_partition_facts(disk.handle->kernel_name(), entry.number);
  partition.filesystem = facts.filesystem;
  partition.label = facts.label;
  partition.mount_point = facts.mount_point;
  warning->current.push_back(partition);
}

}  // namespace

void read_current_partitions(PhysicalDisk& disk, FormatWarning* warning) {
  warning->current.clear();
  const Result<PartitionLayout> layout = disk_get_layout(disk);
  warning->table_read = layout.ok();
  if (!layout) return;
  for (const TablePartition& entry : disk_table_driver().partitions(*layout)) add_partition(disk, entry, warning);
}

std::vector<PlannedPartition> planned_partitions(const PartitionPlan& plan, const std::uint8_t mbr_types[kMaxPartitions],
                                                 const std::int32_t cylinders[kMaxPartitions],
                                                 const DiskGeometry& geometry) {
  const TableDriver& table = disk_table_driver();
  const PartitionLayout layout = table.layout(table_plan(plan.count, mbr_types, cylinders), geometry);
  std::vector<PlannedPartition> planned;
  for (int slot = 0; slot < plan.count; ++slot) {
    const LayoutEntry& entry = layout.entries[table.entry_of_slot(slot, plan.count)];
    planned.push_back({entry.length, plan.types[slot], plan.labels[slot]});
  }
  return planned;
}

}  // namespace kelvorn
