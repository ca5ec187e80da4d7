// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/primary_table.h"

#include <memory>

#include "disk/disk.h"
#include "tests/support/fault_device.h"

namespace kelvorn {

// Builds a four-entry layout in memory and writes it through the disk layer. write_primary_table()
// joins the two steps, taking the sector size from the device. Building and writing use the same
// disk_signature, so the layout and the table created for it agree.
bool build_primary_layout(const std::vector<PrimaryPartition>& parts, std::uint32_t sector_size,
                          PartitionLayout* layout) {
  if (parts.size() > 4 || sector_size == 0) return false;
  *layout = PartitionLayout{};
  layout->has_table = true;
  layout->signature = disk_signature;
  layout->entry_count = 4;
  layout->sector_size = sector_size;
  layout->sectors_per_track = kSectorsPerTrack;
  for (std::uint32_t o = 0; o < 4; ++o) {
    LayoutEntry& entry = layout->entries[o];
    entry.number = o + 1;
    // A zero length leaves its slot empty without moving later parts up: with parts[1] empty,
    // parts[2] still becomes entry number 3.
    if (o >= parts.size() || parts[o].length == 0) continue;
    entry.offset = parts[o].offset;
    entry.length = parts[o].length;
    entry.mbr_type = parts[o].mbr_type;
  }
  return true;
}

bool write_device_layout(DiskDevice& device, const PartitionLayout& layout) {
  FaultScript no_faults;  // the wrapper only lends the device to the disk layer; it owns nothing
  PhysicalDisk disk{std::make_unique<FaultDevice>(device, no_faults), {}};
  // The order matters: disk_create() runs before the layout is set, so a failure in the last call
  // comes after the disk has already been given its new table.
  return disk_get_geometry(disk) && ok(disk_create(disk, disk_signature)) &&
         ok(disk_set_layout(disk, layout, disk_signature));
}

bool write_primary_table(DiskDevice& device, const std::vector<PrimaryPartition>& parts) {
  const Result<DeviceInfo> info = device.info();
  auto layout = std::make_unique<PartitionLayout>();
  return info && build_primary_layout(parts, info->sector_size, layout.get()) && write_device_layout(device, *layout);
}

}  // namespace kelvorn
