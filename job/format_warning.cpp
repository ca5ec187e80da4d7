// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/format_warning.h"

#include "disk/mbr_disk.h"
#include "disk/partition_table.h"
#include "table/gpt.h"
#include "table/mbr.h"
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

void add_mbr_partition(PhysicalDisk& disk, int number, const MbrPartitionEntry& entry, std::uint32_t sector_size,
                       FormatWarning* warning) {
  if (entry.partition_type == kMbrTypeEmpty || is_extended_type(entry.partition_type)) return;
  CurrentPartition partition;
  partition.number = number;
  partition.bytes = std::uint64_t{entry.sector_count.get()} * sector_size;
  partition.table_type = entry.partition_type;
  add_partition(disk, partition, warning);
}

// The GPT behind a protective MBR; false when no valid one is there.
bool add_gpt_partitions(PhysicalDisk& disk, std::uint32_t sector_size, FormatWarning* warning) {
  GptTable gpt;
  if (!read_gpt(*disk.handle, sector_size, &gpt) || !gpt.found) return false;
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
  TableDiskFacts facts;
  MbrChain chain;
  warning->current.clear();
  warning->table_read = table_disk_facts(disk, &facts) &&
                        read_mbr_chain(*disk.handle, facts.sector_size, facts.disk_sectors, kMaxChainLinks, &chain);
  if (!warning->table_read || !chain.has_table) return;
  if (chain.primary[0].partition_type == kMbrTypeProtective && add_gpt_partitions(disk, facts.sector_size, warning)) {
    return;
  }
  for (int index = 0; index < 4; ++index) {
    add_mbr_partition(disk, index + 1, chain.primary[index], facts.sector_size, warning);
  }
  int number = 5;
  for (const MbrChainLink& link : chain.links) add_mbr_partition(disk, number++, link.logical, facts.sector_size, warning);
}

std::vector<PlannedPartition> planned_partitions(const PartitionPlan& plan, const PartitionLayout& layout) {
  std::vector<PlannedPartition> planned;
  for (int slot = 0; slot < plan.count; ++slot) {
    const LayoutEntry& entry = layout.entries[slot_entry_index(slot, plan.count, layout.kind)];
    planned.push_back({entry.length, plan.types[slot], plan.labels[slot], entry.offset});
  }
  return planned;
}

}  // namespace kelvorn
