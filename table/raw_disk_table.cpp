// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/raw_disk_table.h"

#include <cstring>
#include <memory>

#include "table/drive_layout.h"
#include "table/gpt_table.h"

namespace kelvorn {

namespace {

// Room for the extents of a volume spread over many disks.
constexpr std::uint32_t kMaxExtents = 16;
constexpr std::uint32_t kExtentsHeader = 8;

bool no_buffers(DiskControl& control, NativeHandle handle, std::uint32_t code) {
  std::uint32_t returned = 0;
  return control.control(handle, code, nullptr, 0, nullptr, 0, &returned);
}

Outcome create_request(DiskControl& control, NativeHandle disk, const void* request, std::uint32_t length) {
  std::uint32_t returned = 0;
  if (!control.control(disk, kIoctlDiskCreateDisk, request, length, nullptr, 0, &returned)) return system_failure({});
  return {};
}

}  // namespace

Result<DeviceInfo> raw_disk_info(DiskControl& control, NativeHandle disk) {
  RawDiskGeometry geometry{};
  std::uint32_t returned = 0;
  if (!control.control(disk, kIoctlDiskGetDriveGeometryEx, nullptr, 0, &geometry, sizeof geometry, &returned) ||
      returned < offsetof(RawDiskGeometry, Data) || !valid_sector_size(geometry.BytesPerSector)) {
    return system_failure({});
  }
  std::uint64_t size = geometry.DiskSize;
  if (size > static_cast<std::uint64_t>(INT64_MAX)) return system_failure({});
  DeviceInfo info;
  info.size_bytes = size - size % geometry.BytesPerSector;
  info.sector_size = geometry.BytesPerSector;
  info.removable = geometry.MediaType == kRemovableMedia;
  return info;
}

bool RawDiskTable::on_this_disk(NativeHandle volume) {
  std::uint8_t buffer[kExtentsHeader + kMaxExtents * sizeof(DiskExtent)] = {};
  std::uint32_t returned = 0;
  if (!control_.control(volume, kIoctlVolumeGetVolumeDiskExtents, nullptr, 0, buffer, sizeof buffer, &returned)) {
    return false;  // no extents: not a volume of a disk
  }
  Le32 count;
  std::memcpy(&count, buffer, sizeof count);
  for (std::uint32_t i = 0; i < count && i < kMaxExtents; ++i) {
    DiskExtent extent;
    std::memcpy(&extent, buffer + kExtentsHeader + i * sizeof extent, sizeof extent);
    if (extent.DiskNumber == static_cast<std::uint32_t>(drive_number_)) return true;
  }
  return false;
}

Outcome RawDiskTable::lock_volumes() {
  release_volumes();
  for (const std::string& path : control_.volume_paths()) {
    NativeHandle volume = control_.open_volume(path, true);
    if (!volume) continue;  // a volume that cannot be opened is not in use through us
    if (!on_this_disk(volume)) {
      control_.close(volume);
      continue;
    }
    held_.push_back(volume);
    if (!no_buffers(control_, volume, kFsctlLockVolume)) {
      release_volumes();
      return system_failure("can't lock volume " + path + " of Disk " + std::to_string(drive_number_));
    }
  }
  return {};
}

void RawDiskTable::release_volumes() {
  for (NativeHandle volume : held_) control_.close(volume);
  held_.clear();
}

Outcome RawDiskTable::dismount_held() {
  for (NativeHandle volume : held_) {
    if (!no_buffers(control_, volume, kFsctlDismountVolume)) return system_failure({});
  }
  return {};
}

Result<bool> RawDiskTable::create_disk(TableKind kind, const TableIds& ids) {
  KELVORN_TRY(dismount_held());
  if (kind == TableKind::Gpt) {
    CreateDiskGpt request{};
    request.PartitionStyle = PARTITION_STYLE_GPT;
    request.DiskId = ids.disk;
    request.MaxPartitionCount = kGptEntries;
    KELVORN_TRY(create_request(control_, disk_, &request, sizeof request));
  } else {
    CreateDiskMbr request{};
    request.PartitionStyle = 0;
    request.Signature = ids.signature;
    KELVORN_TRY(create_request(control_, disk_, &request, sizeof request));
  }
  return true;
}

Outcome RawDiskTable::set_layout(const PartitionLayout& layout, const TableIds& ids) {
  auto request = std::make_unique<DriveLayoutInformationEx>();
  std::uint32_t length = 0;
  if (layout.kind == TableKind::Gpt) {
    const std::optional<GptGeometry> geometry = gpt_geometry_of(layout);
    const std::optional<std::vector<GptPartition>> partitions = gpt_partitions(layout, ids);
    if (geometry && partitions) length = gpt_drive_layout_request(*geometry, ids.disk, *partitions, request.get());
  } else {
    length = drive_layout_request(layout, ids.signature, request.get());
  }
  std::uint32_t returned = 0;
  if (length == 0 ||
      !control_.control(disk_, kIoctlDiskSetDriveLayoutEx, request.get(), length, nullptr, 0, &returned)) {
    return system_failure({});
  }
  return {};
}

Outcome RawDiskTable::update_properties() {
  if (!no_buffers(control_, disk_, kIoctlDiskUpdateProperties)) return system_failure({});
  return {};
}

void dismount_lettered_volumes(DiskControl& control, int drive_number) {
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    NativeHandle volume = control.open_volume(std::string("\\\\.\\") + letter + ":", false);
    if (!volume) continue;
    VolumeDiskExtents extents{};
    std::uint32_t returned = 0;
    if (control.control(volume, kIoctlVolumeGetVolumeDiskExtents, nullptr, 0, &extents, sizeof extents,
                        &returned) &&
        extents.Extents[0].DiskNumber == static_cast<std::uint32_t>(drive_number)) {
      no_buffers(control, volume, kFsctlDismountVolume);
    }
    control.close(volume);
  }
}

}  // namespace kelvorn
