// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/primary_table.h"

#include <cstring>
#include <memory>

#include "disk/disk.h"
#include "tests/support/fault_device.h"

namespace kelvorn {

// Builds a four-entry MBR layout from a list of parts and writes it to a device through the disk
// layer. write_primary_table takes the sector size from the device, lets build_primary_layout fill
// a layout, and passes it to write_device_layout. Each step runs only if the one before succeeded,
// so a list of more than four parts is turned down before anything is written.
bool build_primary_layout(const std::vector<PrimaryPartition>& parts, std::uint32_t sector_size,
                          DriveLayoutInformationEx* layout) {
  if (parts.size() > 4 || sector_size == 0) return false;
  std::memset(layout, 0, sizeof *layout);
  layout->PartitionStyle = PARTITION_STYLE_MBR;
  layout->PartitionCount = 4;
  layout->Signature = disk_signature;
  for (std::uint32_t o = 0; o < 4; ++o) {
    PartitionInformationEx& entry = layout->PartitionEntry[o];
    entry.PartitionNumber = o + 1;
    // Set before the skip below, so empty entries carry the rewrite flag too.
    entry.RewritePartition = 1;
    // A part of length 0 keeps its place: with parts A, empty, B, the third entry gets B and the
    // second stays empty.
    if (o >= parts.size() || parts[o].length == 0) continue;
    entry.PartitionStyle = PARTITION_STYLE_MBR;
    entry.StartingOffset = static_cast<std::int64_t>(parts[o].offset);
    entry.PartitionLength = static_cast<std::int64_t>(parts[o].length);
    entry.Mbr.PartitionType = parts[o].mbr_type;
    entry.Mbr.RecognizedPartition = 1;
    // Counted in sectors, not bytes: an offset of 1048576 gives 2048 with 512-byte sectors and 256
    // with 4096-byte ones.
    entry.Mbr.HiddenSectors = static_cast<std::uint32_t>(parts[o].offset / sector_size);
  }
  return true;
}

bool write_device_layout(DiskDevice& device, const DriveLayoutInformationEx& layout) {
  FaultScript no_faults;  // the wrapper only lends the device to the disk layer; it owns nothing
  PhysicalDisk disk{std::make_unique<FaultDevice>(device, no_faults), {}};
  DiskGeometryEx geometry;
  return disk_get_geometry(disk, &geometry) && disk_create(disk, disk_signature) &&
         disk_set_layout(disk, layout, layout_request_bytes(layout.PartitionCount));
}

bool write_primary_table(DiskDevice& device, const std::vector<PrimaryPartition>& parts) {
  DeviceInfo info;
  auto layout = std::make_unique<DriveLayoutInformationEx>();
  return device.info(&info) && build_primary_layout(parts, info.sector_size, layout.get()) &&
         write_device_layout(device, *layout);
}

}  // namespace kelvorn
