// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/format_warning.h"

#include <memory>

#include "disk/mbr_disk.h"
#include "disk/partition_table.h"
#include "table/mbr.h"
#include "os/partition_facts.h"

namespace kelvorn {

namespace {

void add_partition(PhysicalDisk& disk, int number, const MbrPartitionEntry& entry, std::uint32_t sector_size,
                   FormatWarning* warning) {
  if (entry.partition_type == kMbrTypeEmpty || is_extended_type(entry.partition_type)) return;
  CurrentPartition partition;
  partition.number = number;
  partition.bytes = std::uint64_t{entry.sector_count.get()} * sector_size;
  partition.table_type = entry.partition_type;
  const PartitionFacts facts = system_partition_facts(disk.handle->kernel_name(), number);
  partition.filesystem = facts.filesystem;
  partition.label = facts.label;
  partition.mount_point = facts.mount_point;
  warning->current.push_back(partition);
}

}  // namespace

void read_current_partitions(PhysicalDisk& disk, FormatWarning* warning) {
  TableDiskFacts facts;
  MbrChain chain;
  warning->current.clear();
  warning->table_read = table_disk_facts(disk, &facts) &&
                        read_mbr_chain(*disk.handle, facts.sector_size, facts.disk_sectors, kMaxChainLinks, &chain);
  if (!warning->table_read || !chain.has_table) return;
  for (int index = 0; index < 4; ++index) add_partition(disk, index + 1, chain.primary[index], facts.sector_size, warning);
  int number = 5;
  for (const MbrChainLink& link : chain.links) add_partition(disk, number++, link.logical, facts.sector_size, warning);
}

std::vector<PlannedPartition> planned_partitions(const PartitionPlan& plan, const std::uint8_t mbr_types[kMaxPartitions],
                                                 const std::int32_t cylinders[kMaxPartitions],
                                                 const DiskGeometry& geometry) {
  auto layout = std::make_unique<PartitionLayout>();
  build_layout(plan.count, mbr_types, cylinders, geometry, layout.get());
  std::vector<PlannedPartition> planned;
  for (int slot = 0; slot < plan.count; ++slot) {
    const LayoutEntry& entry = layout->entries[slot_entry_index(slot, plan.count)];
    planned.push_back({entry.length, plan.types[slot], plan.labels[slot]});
  }
  return planned;
}

}  // namespace kelvorn
