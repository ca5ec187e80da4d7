// SPDX-License-Identifier: GPL-3.0-or-later
// The disk interface of the format job: opening a physical disk by its number,
// its geometry, reading and writing its partition table, and the refresh and
// pause after disk requests. The formatters reach the disk only through a
// PartitionView (disk/partition_view.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "table/disk_geometry.h"
#include "table/table_driver.h"
#include "base/failure.h"
#include "table/partition_layout.h"
#include "base/disk_device.h"
#include "base/uuid.h"
#include "os/disk_namespace.h"  // DiskSource; kMaxDriveNumber: drive numbers 0 to 19

namespace kelvorn {


// A message as the user sees it: the fixed text, and on its next line what
// failed and why (path, the system's reason) when that is known.
std::string with_reason(const std::string& message, const std::string& reason);

// "\\.\PhysicalDrive%d" for a drive number.
std::string physical_drive_path(int drive_number);

// Every disk is described with 255 tracks per cylinder and 63 sectors per track.
constexpr std::uint32_t kTracksPerCylinder = 255;
constexpr std::uint32_t kSectorsPerTrack = 63;

struct PhysicalDisk {
  std::unique_ptr<DiskDevice> handle;
  DiskGeometryEx geometry{};
};


// Opens "\\.\PhysicalDrive%d" of `disks`: for listing (read only) or for
// formatting (read and write). False when there is no such disk or it cannot
// be opened.
bool disk_open(const DiskSource& disks, int drive_number, bool for_formatting, PhysicalDisk* disk);
void disk_close(PhysicalDisk* disk);

// Geometry: BytesPerSector the logical sector size, 255 tracks per cylinder,
// 63 sectors per track, Cylinders = DiskSize / (255 x 63 x BytesPerSector),
// MediaType RemovableMedia or FixedMedia. Kept in `disk` as well.
Result<DiskGeometryEx> disk_get_geometry(PhysicalDisk& disk);

// What the table driver needs to know of the disk: from the geometry already
// read into `disk`, or from the device when none was read yet. Fails when the
// disk cannot tell, or its sector size is not a power of two of at least 512 bytes.
Result<TableDisk> table_disk_facts(PhysicalDisk& disk);

// Reads the partition table back in the shape its driver's layout has (the
// GPT behind a protective MBR, else the MBR; has_table false when the disk
// has neither).
Result<PartitionLayout> disk_get_layout(PhysicalDisk& disk);

// Replaces the disk's partition table with `layout` (of either kind), with
// the ids its driver takes from `uuids` for the disk's identity, through the
// disk's own table writer or as the driver's sectors: a fresh table with no
// partitions and a refresh (where the kind writes one first), the layout, a
// refresh. The failure names the step ("can't create disk", "can't update
// disk properties", "can't write partition table") and the system's reason.
Outcome disk_write_table(PhysicalDisk& disk, const PartitionLayout& layout, const UuidSource& uuids);

// The steps of an MBR on their own: a table with the signature and no
// partitions (the headers of an old GPT zeroed first, where the table is
// written as sectors); the layout as the table (failing, with nothing written,
// for a layout an MBR table cannot hold). Where the table is written as sectors, every volume of
// the disk is let go of first; the write fails if one stays mounted.
Outcome disk_create(PhysicalDisk& disk, std::uint32_t signature);
Outcome disk_set_layout(PhysicalDisk& disk, const PartitionLayout& layout, std::uint32_t signature);

// Has the system re-read the disk's partitions (DiskDevice::refresh); fails
// without a device or when the refresh fails.
Outcome disk_update_properties(PhysicalDisk& disk);

// The table is never written under a mounted filesystem: every volume of a
// block device is unmounted first, and the write fails if one stays mounted.
Outcome disk_release_for_table(PhysicalDisk& disk);

// The pause after disk requests: lets the system settle (see DiskDevice::settle).
void disk_pause(PhysicalDisk& disk);

// The partition being formatted: byte offset and length from its layout entry.
// A window with offset 0 or a length under 1024 bytes is an empty slot.
struct PartitionWindow {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

}  // namespace kelvorn
