// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/prepared_run.h"

#include <algorithm>

#include "disk/gpt_disk.h"
#include "disk/partition_table.h"
#include "registry/file_systems.h"
#include "job/check_before_write.h"
#include "job/content_check.h"
#include "table/gpt_layout.h"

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
    p.entry_index = run.table.kind == TableKind::Gpt ? slot : disk_table_driver().entry_of_slot(slot, plan.count);
    const LayoutEntry& entry = run.table.entries[p.entry_index];
    p.first_sector = entry.offset / sector;
    p.sector_count = entry.length / sector;
    p.mbr_type = entry.mbr_type;
    p.filesystem = plan.types[slot];
    p.label = plan.labels[slot];
  }
}

// The table of the settled sizes: on cylinders as they are, or (a GPT, an
// aligned MBR) on 1 MiB boundaries with each slot's cylinders in whole MiB.
Outcome lay_out_table(const PartitionPlan& plan, TableKind kind, const RunSizes& sizes,
                      const DiskGeometryEx& geometry, PartitionLayout* table) {
  if (kind == TableKind::Mbr && !plan.align_mebibyte) {
    const TableDriver& driver = disk_table_driver();
    const TablePlan asked = table_plan(plan.count, sizes.mbr_types, sizes.cylinders);
    if (Outcome refused = driver.check_fits(asked, geometry.Geometry)) return refused;
    *table = driver.layout(asked, geometry.Geometry);
    return {};
  }
  std::uint64_t bytes[kMaxPartitions] = {};
  const std::uint64_t cylinder = bytes_per_cylinder(geometry.Geometry);
  const bool given = std::any_of(sizes.bytes, sizes.bytes + kMaxPartitions, [](std::uint64_t b) { return b != 0; });
  for (int k = 0; k < plan.count && k < kMaxPartitions; ++k) {
    bytes[k] = !given                   ? whole_mebibytes(sizes.cylinders[k], cylinder)
               : sizes.bytes[k] != 0    ? sizes.bytes[k] / kMebibyte * kMebibyte
               : k + 1 == plan.count    ? kRestOfDisk
                                        : 0;
  }
  if (kind == TableKind::Gpt) return build_gpt_layout(plan.count, sizes.mbr_types, bytes, geometry, table);
  return build_aligned_layout(plan.count, sizes.mbr_types, bytes, geometry, table);
}

}  // namespace

Outcome run_table_kind(const PartitionPlan& plan, const DiskGeometryEx& geometry, TableKind* kind) {
  *kind = plan.table;
  if (!needs_gpt(geometry) || plan.table == TableKind::Gpt) return {};
  if (plan.table_asked) {
    const std::uint32_t sector = geometry.Geometry.BytesPerSector;
    return Failure("The disk is too large for an MBR partition table: with " + std::to_string(sector) +
                       "-byte sectors an MBR addresses only its first " + std::to_string(sector / 256) + " TiB.",
                   "--table gpt writes a GPT partition table, which addresses the whole disk");
  }
  *kind = TableKind::Gpt;
  return {};
}

Preparation prepare(PartitionPlan& plan, const RunSizes& sizes, const DiskGeometryEx& geometry, int drive_number) {
  Preparation out;
  TableKind kind = TableKind::Mbr;
  if ((out.refusal = run_table_kind(plan, geometry, &kind))) return out;
  auto run = std::make_unique<PreparedRun>();
  run->drive_number = drive_number;
  run->geometry = geometry;
  if ((out.refusal = lay_out_table(plan, kind, sizes, geometry, &run->table))) return out;
  take_partitions(plan, *run);
  if ((out.refusal = check_before_write(plan, *run))) return out;
  if ((out.refusal = check_plan_content(plan, *run))) return out;
  for (int slot = 0; slot < run->count; ++slot) run->partitions[slot].content = plan.content_trees[slot];
  out.run = std::move(run);
  return out;
}

}  // namespace kelvorn
