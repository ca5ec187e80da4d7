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

#include "disk/disk_layout_types.h"
#include "platform/disk_device.h"
#include "platform/disk_namespace.h"  // DiskSource; kMaxDriveNumber: drive numbers 0 to 19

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

// Opens "\\.\PhysicalDrive%d" of `disks`: for listing (read only) or for
// formatting (read and write). False when there is no such disk or it cannot
// be opened.
bool disk_open(const DiskSource& disks, int drive_number, bool for_formatting, PhysicalDisk* disk);
void disk_close(PhysicalDisk* disk);

// Geometry: BytesPerSector the logical sector size, 255 tracks per cylinder,
// 63 sectors per track, Cylinders = DiskSize / (255 x 63 x BytesPerSector),
// MediaType RemovableMedia or FixedMedia.
bool disk_get_geometry(PhysicalDisk& disk, DiskGeometryEx* out);

// Reads the partition table back in the shape the layout builder produces.
bool disk_get_layout(PhysicalDisk& disk, DriveLayoutInformationEx* out);

// Writes sector 0 with an empty table, the signature and 0x55 0xAA.
bool disk_create(PhysicalDisk& disk, std::uint32_t signature);

// Zeroes the headers of a GPT the new table replaces: sector 1 and the last
// sector, each only when it holds a GPT header. Disks whose table the system
// writes from a layout have nothing to wipe.
bool disk_wipe_old_gpt(PhysicalDisk& disk);

// Writes the first `length` bytes of a layout (48 + 144 x PartitionCount) as the
// disk's partition table.
bool disk_set_layout(PhysicalDisk& disk, const DriveLayoutInformationEx& layout, std::uint32_t length);

// Flushes the disk and has the system re-read its partitions.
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
