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

#include "disk/disk_geometry.h"
#include "base/failure.h"
#include "table/partition_layout.h"
#include "base/disk_device.h"
#include "os/disk_namespace.h"  // DiskSource; kMaxDriveNumber: drive numbers 0 to 19

namespace kelvorn {

constexpr std::uint32_t disk_signature = 0xA4B57300;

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

// The failure of a request `disk` has just refused: `what`, and the system's
// reason for it, taken before another request can replace it.
Failure request_failure(const PhysicalDisk& disk, std::string what);

// Opens "\\.\PhysicalDrive%d" of `disks`: for listing (read only) or for
// formatting (read and write). False when there is no such disk or it cannot
// be opened.
bool disk_open(const DiskSource& disks, int drive_number, bool for_formatting, PhysicalDisk* disk);
void disk_close(PhysicalDisk* disk);

// Geometry: BytesPerSector the logical sector size, 255 tracks per cylinder,
// 63 sectors per track, Cylinders = DiskSize / (255 x 63 x BytesPerSector),
// MediaType RemovableMedia or FixedMedia.
bool disk_get_geometry(PhysicalDisk& disk, DiskGeometryEx* out);

// Reads the partition table back in the shape the layout builder produces
// (has_table false when the disk has no MBR).
bool disk_get_layout(PhysicalDisk& disk, PartitionLayout* out);

// Replaces the disk's partition table with `layout` under `signature`, through
// the disk's own table writer or as MBR sectors: a fresh table with no
// partitions, a refresh, the layout, a refresh. The failure names the step
// ("can't create disk", "can't update disk properties", "can't write
// partition table") and the system's reason.
Outcome disk_write_table(PhysicalDisk& disk, const PartitionLayout& layout, std::uint32_t signature);

// The steps on their own: a table with the signature and no partitions; the
// layout as the table (false, with nothing written, for a layout an MBR table
// cannot hold).
bool disk_create(PhysicalDisk& disk, std::uint32_t signature);
bool disk_set_layout(PhysicalDisk& disk, const PartitionLayout& layout, std::uint32_t signature);

// Has the system re-read the disk's partitions (DiskDevice::refresh); false
// without a device or when the refresh fails.
bool disk_update_properties(PhysicalDisk& disk);

// The pause after disk requests: lets the system settle (see DiskDevice::settle).
void disk_pause(PhysicalDisk& disk);

// The partition being formatted: byte offset and length from its layout entry.
// A window with offset 0 or a length under 1024 bytes is an empty slot.
struct PartitionWindow {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

}  // namespace kelvorn
