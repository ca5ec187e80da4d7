// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading a disk's partition table: through the writer that disk
// takes (its own, the system's layout requests, or the table driver's sectors)
// and the table driver.
#include "disk/disk.h"
#include "disk/gpt_disk.h"
#include "table/gpt.h"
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
  SectorTableWriter sectors(*disk.handle, disk_table_driver(), *facts, [&disk] { return disk_release_for_table(disk); });
  return step(sectors);
}

}  // namespace

Outcome disk_create(PhysicalDisk& disk, std::uint32_t signature) {
  return with_writer(disk, [&](TableWriter& writer) -> Outcome { return writer.create_disk(signature); });
}

Outcome disk_set_layout(PhysicalDisk& disk, const PartitionLayout& layout, std::uint32_t signature) {
  return with_writer(disk, [&](TableWriter& writer) -> Outcome { return writer.set_layout(layout, signature); });
}

Outcome disk_write_table(PhysicalDisk& disk, const PartitionLayout& layout, std::uint32_t signature) {
  if (!disk.handle) return Failure("can't create disk");
  const auto steps = [&](TableWriter& writer) -> Outcome {
    if (Outcome failed = writer.create_disk(signature)) return failed->under("can't create disk");
    if (Outcome failed = disk_update_properties(disk)) return failed->under("can't update disk properties");
    if (Outcome failed = writer.set_layout(layout, signature)) return failed->under("can't write partition table");
    if (Outcome failed = disk_update_properties(disk)) return failed->under("can't update disk properties");
    return {};
  };
  if (Outcome failed = with_writer(disk, steps)) return failed->what.empty() ? failed->under("can't create disk") : failed;
  return {};
}

Result<PartitionLayout> disk_get_layout(PhysicalDisk& disk) {
  const Result<TableDisk> facts = table_disk_facts(disk);
  KELVORN_TRY(facts);
  Result<PartitionLayout> layout = disk_table_driver().read(*disk.handle, *facts);
  KELVORN_TRY(layout);
  // Behind a protective MBR, the GPT's entries instead.
  if (layout->has_table && layout->entries[0].mbr_type == kMbrTypeProtective) {
    PartitionLayout gpt = *layout;
    const Result<bool> found = read_gpt_layout(disk, facts->sector_size, &gpt);
    KELVORN_TRY(found);
    if (*found) return gpt;
  }
  return layout;
}

}  // namespace kelvorn
