// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/format_warning.h"

#include <memory>

#include "disk/partition_table.h"
#include "os/partition_facts.h"

namespace kelvorn {

namespace {

// A partition as the table gives it, with what the system knows of it.
void add_partition(PhysicalDisk& disk, CurrentPartition partition, FormatWarning* warning) {
  const int number = partition.number;
  // The table knows only number, size and type; file system, label and mount point come from the
  // system, looked up by the disk's kernel name and that number.
  const PartitionFacts facts = system_partition_facts(disk.handle->kernel_name(), number);
  partition.filesystem = facts.filesystem;
  partition.label = facts.label;
  partition.mount_point = facts.mount_point;
  warning->current.push_back(partition);
}

}  // namespace

// Refills `current` from scratch. An empty list has two meanings, which `table_read` tells apart:
// false when the layout could not be read, true when it holds no partitions.
void read_current_partitions(PhysicalDisk& disk, FormatWarning* warning) {
  warning->current.clear();
  const Result<PartitionLayout> layout = disk_get_layout(disk);
  warning->table_read = layout.ok();
  if (!layout) return;
  for (const TablePartition& entry : table_driver(layout->kind).partitions(*layout)) {
    CurrentPartition partition;
    partition.number = entry.number;
    partition.bytes = entry.length;
    partition.table_type = entry.type;
    partition.type_name = entry.type_name;
    add_partition(disk, partition, warning);
  }
}

// Sizes and offsets come from `layout`, the rest from `plan`, so both must describe the same run.
std::vector<PlannedPartition> planned_partitions(const PartitionPlan& plan, const PartitionLayout& layout) {
  std::vector<PlannedPartition> planned;
  for (int slot = 0; slot < plan.count; ++slot) {
    // Slot order need not be entry order: the driver of this table kind maps one to the other.
    const int index = table_driver(layout.kind).entry_of_slot(slot, plan.count);
    const LayoutEntry& entry = layout.entries[index];
    PlannedPartition partition;
    partition.bytes = entry.length;
    partition.type = plan.types[slot];
    partition.label = plan.labels[slot];
    partition.offset = entry.offset;
    if (const SourceTree* tree = plan.content_trees[slot].get(); tree && !plan.content[slot].empty()) {
      partition.folder = plan.content[slot];
      for (const SourceEntry& file : tree->entries) {
        if (file.kind != SourceKind::File) continue;
        ++partition.folder_files;
        // Names linked to one file count its bytes once, at the entry whose `link_first` is its
        // own index: entries 4 and 7, both with `link_first` 4 and size 10, add two files but 10
        // bytes. The index is taken from the address, so `file` must stay a reference.
        if (file.link_first == static_cast<std::size_t>(&file - tree->entries.data())) partition.folder_bytes += file.size;
      }
    }
    planned.push_back(partition);
  }
  return planned;
}

}  // namespace kelvorn
