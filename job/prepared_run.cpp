// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/prepared_run.h"

#include "disk/partition_table.h"
#include "job/check_before_write.h"
#include "job/content_check.h"

namespace kelvorn {

RunSizes equal_sizes(const PartitionPlan& plan, const DiskGeometry& geometry) {
  RunSizes sizes;
  slot_mbr_types(plan, sizes.mbr_types);
  const std::int32_t share = equal_split(geometry.Cylinders, plan.count);
  for (int k = 0; k < kMaxPartitions; ++k) sizes.cylinders[k] = k < plan.count ? share : 0;
  return sizes;
}

PartitionWindow PreparedRun::window(const PreparedPartition& partition) const {
  const std::uint64_t sector = geometry.Geometry.BytesPerSector;
  return {partition.first_sector * sector, partition.sector_count * sector};
}

namespace {

void take_partitions(const PartitionPlan& plan, PreparedRun& run) {
  const std::uint64_t sector = run.geometry.Geometry.BytesPerSector;
  run.count = plan.count;
  for (int slot = 0; slot < plan.count && slot < kMaxPartitions; ++slot) {
    PreparedPartition& p = run.partitions[slot];
    p.slot = slot;
    p.entry_index = disk_table_driver().entry_of_slot(slot, plan.count);
    const LayoutEntry& entry = run.table.entries[p.entry_index];
    p.first_sector = entry.offset / sector;
    p.sector_count = entry.length / sector;
    p.mbr_type = entry.mbr_type;
    p.filesystem = plan.types[slot];
    p.label = plan.labels[slot];
  }
}

}  // namespace

Preparation prepare(PartitionPlan& plan, const RunSizes& sizes, const DiskGeometryEx& geometry, int drive_number) {
  Preparation out;
  const TableDriver& table = disk_table_driver();
  const TablePlan asked = table_plan(plan.count, sizes.mbr_types, sizes.cylinders);
  if ((out.refusal = table.check_fits(asked, geometry.Geometry))) return out;
  auto run = std::make_unique<PreparedRun>();
  run->drive_number = drive_number;
  run->geometry = geometry;
  run->table = table.layout(asked, geometry.Geometry);
  take_partitions(plan, *run);
  if ((out.refusal = check_before_write(plan, *run))) return out;
  if ((out.refusal = check_plan_content(plan, *run))) return out;
  for (int slot = 0; slot < run->count; ++slot) run->partitions[slot].content = plan.content_trees[slot];
  out.run = std::move(run);
  return out;
}

}  // namespace kelvorn
