// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/format_warning.h"

#include <memory>

#include "disk/partition_table.h"
#include "table/gpt.h"
#include "os/partition_facts.h"

namespace kelvorn {

namespace {

// A partition as the table gives it, with what the system knows of it.
void add_partition(PhysicalDisk& disk, CurrentPartition partition, FormatWarning* warning) {
  const int number = partition.number;
  const PartitionFacts facts = system_partition_facts(disk.handle->kernel_name(), number);
  partition.filesystem = facts.filesystem;
  partition.label = facts.label;
  partition.mount_point = facts.mount_point;
  warning->current.push_back(partition);
}

// The GPT behind a protective MBR; false when no valid one is there.
bool add_gpt_partitions(PhysicalDisk& disk, std::uint32_t sector_size, FormatWarning* warning) {
  const Result<GptTable> read = read_gpt(*disk.handle, sector_size);
  if (!read || !read->found) return false;
  const GptTable& gpt = *read;
  for (const auto& [index, entry] : gpt.used) {
    if (entry.EndingLBA < entry.StartingLBA) continue;
    CurrentPartition partition;
    partition.number = static_cast<int>(index) + 1;
    partition.bytes = (entry.EndingLBA - entry.StartingLBA + 1) * sector_size;
    partition.table_type = kMbrTypeProtective;
    partition.type_name = gpt_type_name(entry.PartitionTypeGUID);
    add_partition(disk, partition, warning);
  }
  return true;
}

}  // namespace

void read_current_partitions(PhysicalDisk& disk, FormatWarning* warning) {
  warning->current.clear();
  const Result<PartitionLayout> layout = disk_get_layout(disk);
  warning->table_read = layout.ok();
  if (!layout) return;
  // A GPT: its partitions with the names of their types.
  if (layout->kind == TableKind::Gpt && add_gpt_partitions(disk, layout->sector_size, warning)) return;
  for (const TablePartition& entry : disk_table_driver().partitions(*layout)) {
    CurrentPartition partition;
    partition.number = entry.number;
    partition.bytes = entry.length;
    partition.table_type = entry.type;
    add_partition(disk, partition, warning);
  }
}

std::vector<PlannedPartition> planned_partitions(const PartitionPlan& plan, const PartitionLayout& layout) {
  std::vector<PlannedPartition> planned;
  for (int slot = 0; slot < plan.count; ++slot) {
    const int index = layout.kind == TableKind::Gpt ? slot : disk_table_driver().entry_of_slot(slot, plan.count);
    const LayoutEntry& entry = layout.entries[index];
    planned.push_back({entry.length, plan.types[slot], plan.labels[slot], entry.offset});
  }
  return planned;
}

}  // namespace kelvorn
