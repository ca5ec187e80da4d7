// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading a disk's partition table: through the writer that disk
// takes (its own, the system's layout requests, or the table driver's sectors)
// and the table driver.
#include "disk/disk.h"
#include "os/volumes.h"
#include "table/table_writer.h"

namespace kelvorn {

Outcome disk_release_for_table(PhysicalDisk& disk) {
  if (Outcome busy = disk.handle->release_volumes()) return system_failure({});
  const std::string kernel_name = disk.handle->kernel_name();
  if (!kernel_name.empty() && dismount_disk_volumes(kernel_name)) return system_failure({});
  return {};
}

namespace {

// Runs `step` with the disk's table writer.
template <typename Step>
Outcome with_writer(PhysicalDisk& disk, Step step) {
  if (!disk.handle) return system_failure({});
  if (TableWriter* own = disk.handle->table_writer()) return step(*own);
  const Result<TableDisk> facts = table_disk_facts(disk);
  KELVORN_TRY(facts);
  SectorTableWriter sectors(*disk.handle, *facts, [&disk] { return disk_release_for_table(disk); });
  return step(sectors);
}

}  // namespace

Outcome disk_create(PhysicalDisk& disk, std::uint32_t signature) {
  return with_writer(disk, [&](TableWriter& writer) -> Outcome {
    return writer.create_disk(TableKind::Mbr, TableIds{signature}).outcome();
  });
}

Outcome disk_set_layout(PhysicalDisk& disk, const PartitionLayout& layout, std::uint32_t signature) {
  return with_writer(disk, [&](TableWriter& writer) -> Outcome { return writer.set_layout(layout, TableIds{signature}); });
}

Outcome disk_write_table(PhysicalDisk& disk, const PartitionLayout& layout, const UuidSource& uuids) {
  if (!disk.handle) return Failure("can't create disk");
  const TableIds ids = table_driver(layout.kind).ids(layout, uuids, disk.handle->identity());
  const auto steps = [&](TableWriter& writer) -> Outcome {
    const Result<bool> created = writer.create_disk(layout.kind, ids);
    if (!created) return created.failure().under("can't create disk");
    if (*created) {
      if (Outcome failed = disk_update_properties(disk)) return failed->under("can't update disk properties");
    }
    if (Outcome failed = writer.set_layout(layout, ids)) return failed->under("can't write partition table");
    if (Outcome failed = disk_update_properties(disk)) return failed->under("can't update disk properties");
    return {};
  };
  if (Outcome failed = with_writer(disk, steps)) return failed->what.empty() ? failed->under("can't create disk") : failed;
  return {};
}

Result<PartitionLayout> disk_get_layout(PhysicalDisk& disk) {
  const Result<TableDisk> facts = table_disk_facts(disk);
  KELVORN_TRY(facts);
  return read_disk_table(*disk.handle, *facts);
}

}  // namespace kelvorn
