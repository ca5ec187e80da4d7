// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/disk.h"

#include <cstdio>
#include <limits>
#include <utility>

#include "os/disk_namespace.h"

namespace kelvorn {

std::string with_reason(const std::string& message, const std::string& reason) {
  return Failure(message, reason).message();
}


std::string physical_drive_path(int drive_number) {
  char path[40];
  std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", drive_number);
  return path;
}

bool disk_open(const DiskSource& disks, int drive_number, bool for_formatting, PhysicalDisk* disk) {
  disk_close(disk);
  disk->handle = disks.open_path(physical_drive_path(drive_number), for_formatting).value_or(nullptr);
  return disk->handle != nullptr;
}

void disk_close(PhysicalDisk* disk) {
  disk->handle.reset();
  disk->geometry = DiskGeometryEx{};
}

Result<DiskGeometryEx> disk_get_geometry(PhysicalDisk& disk) {
  if (!disk.handle) return system_failure({});
  const Result<DeviceInfo> read = disk.handle->info();
  KELVORN_TRY(read);
  const DeviceInfo& info = *read;
  if (!valid_sector_size(info.sector_size) ||
      info.size_bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return system_failure({});
  }
  DiskGeometryEx geometry{};
  geometry.Geometry.BytesPerSector = info.sector_size;
  geometry.Geometry.TracksPerCylinder = kTracksPerCylinder;
  geometry.Geometry.SectorsPerTrack = kSectorsPerTrack;
  geometry.Geometry.Cylinders = static_cast<std::int64_t>(
      info.size_bytes / (std::uint64_t{kTracksPerCylinder} * kSectorsPerTrack * info.sector_size));
  geometry.Geometry.MediaType = info.removable ? RemovableMedia : FixedMedia;
  geometry.DiskSize = static_cast<std::int64_t>(info.size_bytes);
  disk.geometry = geometry;
  return geometry;
}

Result<TableDisk> table_disk_facts(PhysicalDisk& disk) {
  if (!disk.handle) return system_failure({});
  std::uint32_t sector_size = disk.geometry.Geometry.BytesPerSector;
  std::uint64_t disk_size = static_cast<std::uint64_t>(disk.geometry.DiskSize);
  std::uint32_t sectors_per_track = disk.geometry.Geometry.SectorsPerTrack;
  if (sector_size == 0) {
    const Result<DeviceInfo> info = disk.handle->info();
    KELVORN_TRY(info);
    sector_size = info->sector_size;
    disk_size = info->size_bytes;
    sectors_per_track = kSectorsPerTrack;
  }
  if (!valid_sector_size(sector_size) || sectors_per_track == 0) return system_failure({});
  TableDisk facts;
  facts.sector_size = sector_size;
  facts.disk_sectors = disk_size / sector_size;
  facts.bytes_per_track = std::uint64_t{sectors_per_track} * sector_size;
  return facts;
}

Outcome disk_update_properties(PhysicalDisk& disk) {
  if (!disk.handle) return system_failure({});
  return disk.handle->refresh();
}

void disk_pause(PhysicalDisk& disk) {
  if (disk.handle) disk.handle->settle();
}

}  // namespace kelvorn
