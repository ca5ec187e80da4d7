// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a disk's partition table through the writer that disk takes: its
// own (the system's layout requests) or the MBR sectors.
#include "disk/disk.h"
#include "disk/mbr_disk.h"

namespace kelvorn {

namespace {

TableWriter& writer_of(PhysicalDisk& disk, MbrTableWriter& sectors) {
  TableWriter* own = disk.handle->table_writer();
  return own ? *own : sectors;
}

}  // namespace

bool disk_create(PhysicalDisk& disk, std::uint32_t signature) {
  if (!disk.handle) return false;
  MbrTableWriter sectors(disk);
  return writer_of(disk, sectors).create_disk(signature);
}

bool disk_set_layout(PhysicalDisk& disk, const PartitionLayout& layout, std::uint32_t signature) {
  if (!disk.handle) return false;
  MbrTableWriter sectors(disk);
  return writer_of(disk, sectors).set_layout(layout, signature);
}

Outcome disk_write_table(PhysicalDisk& disk, const PartitionLayout& layout, std::uint32_t signature) {
  if (!disk.handle) return Failure("can't create disk");
  MbrTableWriter sectors(disk);
  TableWriter& writer = writer_of(disk, sectors);
  if (!writer.create_disk(signature)) return request_failure(disk, "can't create disk");
  if (!disk_update_properties(disk)) return request_failure(disk, "can't update disk properties");
  if (!writer.set_layout(layout, signature)) return request_failure(disk, "can't write partition table");
  if (!disk_update_properties(disk)) return request_failure(disk, "can't update disk properties");
  return std::nullopt;
}

}  // namespace kelvorn
