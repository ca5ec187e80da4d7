// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/prepared_run.h"

#include <algorithm>

#include "disk/gpt_disk.h"
#include "disk/partition_table.h"
#include "table/table_driver.h"
#include "registry/file_systems.h"
#include "job/check_before_write.h"
#include "job/content_check.h"
#include "table/gpt_layout.h"

namespace kelvorn {

// Turns a partition plan, the settled sizes and the disk's geometry into the table and the
// partitions of a run, or into a refusal. prepare drives the work: run_table_kind picks the table,
// table_plan_of states the sizes as the table driver takes them, take_partitions copies the
// laid-out entries slot by slot, and two checks follow. equal_sizes and mebibyte_sizes give sizes
// to start from, in cylinders and in whole MiB. An Outcome that tests true is a failure, so the
// first one set ends the preparation.
RunSizes equal_sizes(const PartitionPlan& plan, const DiskGeometry& geometry) {
  RunSizes sizes;
  slot_mbr_types(plan, sizes.mbr_types);
  const std::int32_t share = equal_split(geometry.Cylinders, plan.count);
  for (int k = 0; k < kMaxPartitions; ++k) sizes.cylinders[k] = k < plan.count ? share : 0;
  return sizes;
}

// Reverses the division in take_partitions: with 512-byte sectors, a first sector of 2048 gives
// the byte offset 1048576.
PartitionWindow PreparedRun::window(const PreparedPartition& partition) const {
  const std::uint64_t sector = geometry.Geometry.BytesPerSector;
  return {partition.first_sector * sector, partition.sector_count * sector};
}

namespace {

// Needs run.geometry and run.table filled in first. The entry comes from the driver's
// entry_of_slot, so nothing here relies on slot and entry numbers being equal.
void take_partitions(const PartitionPlan& plan, PreparedRun& run) {
  const std::uint64_t sector = run.geometry.Geometry.BytesPerSector;
  run.count = plan.count;
  for (int slot = 0; slot < plan.count && slot < kMaxPartitions; ++slot) {
    PreparedPartition& p = run.partitions[slot];
    p.slot = slot;
    p.entry_index = table_driver(run.table.kind).entry_of_slot(slot, plan.count);
    const LayoutEntry& entry = run.table.entries[p.entry_index];
    p.first_sector = entry.offset / sector;
    p.sector_count = entry.length / sector;
    p.mbr_type = entry.mbr_type;
    p.filesystem = plan.types[slot];
    p.label = plan.labels[slot];
  }
}

}  // namespace

TablePlan table_plan_of(const PartitionPlan& plan, TableKind kind, const RunSizes& sizes, const DiskGeometry& geometry) {
  TablePlan table;
  table.kind = kind;
  table.aligned = kind == TableKind::Gpt || plan.align_mebibyte;
  table.count = plan.count;
  slot_gpt_types(plan, table.gpt_types);
  const std::uint64_t cylinder = bytes_per_cylinder(geometry);
  const bool given = std::any_of(sizes.bytes, sizes.bytes + kMaxPartitions, [](std::uint64_t b) { return b != 0; });
  for (int k = 0; k < kMaxPartitions; ++k) {
    table.mbr_types[k] = sizes.mbr_types[k];
    table.cylinders[k] = sizes.cylinders[k];
    // Slots past the count still get the type and cylinders of `sizes`, but no name and no size in
    // bytes.
    if (k >= plan.count) continue;
    table.names[k] = plan.labels[k];
    // Once any size was given in bytes, the cylinders no longer decide this value. kRestOfDisk is
    // tested before the rounding, which could alter it. Two slots given as 10.5 MiB and 0 become
    // 10 MiB and the rest of the disk; a 0 before the last slot stays 0.
    table.bytes[k] = !given                   ? whole_mebibytes(sizes.cylinders[k], cylinder)
                     : sizes.bytes[k] == kRestOfDisk ? kRestOfDisk
                     : sizes.bytes[k] != 0    ? sizes.bytes[k] / kMebibyte * kMebibyte
                     : k + 1 == plan.count    ? kRestOfDisk
                                              : 0;
  }
  return table;
}

bool mebibyte_sizes(const PartitionPlan& plan, TableKind kind, const RunSizes& sizes,
                    const DiskGeometryEx& geometry, std::int64_t mebibytes[kMaxPartitions]) {
  if (kind == TableKind::Mbr && !plan.align_mebibyte) return false;
  // The room: the table laid out with the least partitions before the last,
  // which takes the rest.
  RunSizes least = sizes;
  // These byte sizes make table_plan_of pass over the cylinders, so the layout shows what the
  // table can hold whatever sizes were settled.
  for (int k = 0; k < kMaxPartitions; ++k) {
    least.bytes[k] = k + 1 < plan.count ? kMebibyte : k + 1 == plan.count ? kRestOfDisk : 0;
  }
  const TableDriver& driver = table_driver(kind);
  const Result<PartitionLayout> table = driver.lay_out(table_plan_of(plan, kind, least, geometry.Geometry), geometry);
  if (!table) return false;
  std::int64_t room = 0;
  for (int k = 0; k < plan.count && k < kMaxPartitions; ++k) {
    room += static_cast<std::int64_t>(table->entries[driver.entry_of_slot(k, plan.count)].length / kMebibyte);
  }
  const std::uint64_t cylinder = bytes_per_cylinder(geometry.Geometry);
  std::int64_t others = 0;
  for (int k = 0; k < kMaxPartitions; ++k) {
    mebibytes[k] =
        k + 1 < plan.count ? static_cast<std::int64_t>(whole_mebibytes(sizes.cylinders[k], cylinder) / kMebibyte) : 0;
    others += mebibytes[k];
  }
  // Checked before the subtraction, which would otherwise give the last slot a negative size. With
  // a room of 1000 MiB and 333 MiB for each of the first two of three slots, the last gets 334.
  if (others > room) return false;
  mebibytes[plan.count - 1] = room - others;
  return true;
}

Outcome run_table_kind(const PartitionPlan& plan, const DiskGeometryEx& geometry, TableKind* kind) {
  *kind = plan.table;
  if (!needs_gpt(geometry) || plan.table == TableKind::Gpt) return {};
  if (plan.table_asked) {
    // An MBR holds 32-bit sector numbers, and 2^32 sectors of s bytes make s / 256 TiB: 2 TiB for
    // 512-byte sectors, 16 TiB for 4096-byte ones.
    const std::uint32_t sector = geometry.Geometry.BytesPerSector;
    return Failure("The disk is too large for an MBR partition table: with " + std::to_string(sector) +
                       "-byte sectors an MBR addresses only its first " + std::to_string(sector / 256) + " TiB.",
                   "--table gpt writes a GPT partition table, which addresses the whole disk");
  }
  *kind = TableKind::Gpt;
  return {};
}

// The run is handed to `out` only after the last check, so a refusal leaves out.run null.
Preparation prepare(PartitionPlan& plan, const RunSizes& sizes, const DiskGeometryEx& geometry, int drive_number) {
  Preparation out;
  TableKind kind = TableKind::Mbr;
  if ((out.refusal = run_table_kind(plan, geometry, &kind))) return out;
  auto run = std::make_unique<PreparedRun>();
  run->drive_number = drive_number;
  run->geometry = geometry;
  Result<PartitionLayout> table = table_driver(kind).lay_out(table_plan_of(plan, kind, sizes, geometry.Geometry), geometry);
  if ((out.refusal = table.outcome())) return out;
  run->table = std::move(*table);
  take_partitions(plan, *run);
  if ((out.refusal = check_before_write(plan, *run))) return out;
  if ((out.refusal = check_plan_content(plan, *run))) return out;
  // Has to follow check_plan_content: the folders may be read into the plan only during the
  // preparation, and a tree taken earlier could still be null.
  for (int slot = 0; slot < run->count; ++slot) run->partitions[slot].content = plan.content_trees[slot];
  out.run = std::move(run);
  return out;
}

}  // namespace kelvorn
