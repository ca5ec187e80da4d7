// SPDX-License-Identifier: GPL-3.0-or-later
// The partition table of a raw disk set through the system's layout requests,
// and the disk's volumes taken away from the system around it.
//
// When the disk is taken for a run, every volume with an extent on the disk is
// locked (FSCTL_LOCK_VOLUME) and its handle held until the table object goes;
// a volume that cannot be locked refuses the run before anything is written.
// Right before the table the locked volumes are dismounted
// (FSCTL_DISMOUNT_VOLUME). The table itself: IOCTL_DISK_CREATE_DISK,
// IOCTL_DISK_SET_DRIVE_LAYOUT_EX and IOCTL_DISK_UPDATE_PROPERTIES. All of it
// goes through a DiskControl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/disk_control.h"
#include "base/disk_device.h"
#include "base/le.h"
#include "table/gpt.h"
#include "table/table_writer.h"

namespace kelvorn {

// CREATE_DISK for an MBR disk.
struct CreateDiskMbr {
  Le32 PartitionStyle;  // PARTITION_STYLE_MBR, 0
  Le32 Signature;
  std::uint8_t reserved[16];  // the rest of the union (room for the GPT form)
};
static_assert(sizeof(CreateDiskMbr) == 24);

// CREATE_DISK for a GPT disk.
struct CreateDiskGpt {
  Le32 PartitionStyle;  // PARTITION_STYLE_GPT, 1
  Guid DiskId;
  Le32 MaxPartitionCount;
};
static_assert(sizeof(CreateDiskGpt) == sizeof(CreateDiskMbr));

struct DiskExtent {
  Le32 DiskNumber;
  std::uint8_t reserved[4];
  Le64 StartingOffset;
  Le64 ExtentLength;
};
static_assert(sizeof(DiskExtent) == 24);

// VOLUME_DISK_EXTENTS with room for one extent: 32 bytes.
struct VolumeDiskExtents {
  Le32 NumberOfDiskExtents;
  std::uint8_t reserved[4];
  DiskExtent Extents[1];
};
static_assert(sizeof(VolumeDiskExtents) == 32);

// DISK_GEOMETRY_EX as IOCTL_DISK_GET_DRIVE_GEOMETRY_EX returns it (40 bytes).
struct RawDiskGeometry {
  Le64 Cylinders;
  Le32 MediaType;
  Le32 TracksPerCylinder;
  Le32 SectorsPerTrack;
  Le32 BytesPerSector;
  Le64 DiskSize;
  std::uint8_t Data[8];
};
static_assert(sizeof(RawDiskGeometry) == 40);
static_assert(offsetof(RawDiskGeometry, DiskSize) == 24);

constexpr std::uint32_t kRemovableMedia = 11;

// The disk's size, sector size and removable flag from its geometry. Fails
// when the request fails or returns a sector size that is no power of two of
// at least 512 bytes.
Result<DeviceInfo> raw_disk_info(DiskControl& control, NativeHandle disk);

class RawDiskTable : public TableWriter {
 public:
  RawDiskTable(DiskControl& control, NativeHandle disk, int drive_number)
      : control_(control), disk_(disk), drive_number_(drive_number) {}
  ~RawDiskTable() override { release_volumes(); }
  RawDiskTable(const RawDiskTable&) = delete;
  RawDiskTable& operator=(const RawDiskTable&) = delete;

  // Locks every volume of the disk and holds them. Fails, with the reason,
  // when one cannot be locked; none is held then.
  Outcome lock_volumes();
  void release_volumes();

  // Dismounts the locked volumes, then creates the disk (a GPT disk:
  // PARTITION_STYLE_GPT and 128 entries); fails when either fails.
  Result<bool> create_disk(TableKind kind, const TableIds& ids) override;
  // IOCTL_DISK_SET_DRIVE_LAYOUT_EX with the layout's drive layout record (of
  // its kind).
  Outcome set_layout(const PartitionLayout& layout, const TableIds& ids) override;
  Outcome update_properties();

 private:
  Outcome dismount_held();
  // True when the volume behind `volume` has an extent on this disk.
  bool on_this_disk(NativeHandle volume);

  DiskControl& control_;
  NativeHandle disk_;
  int drive_number_;
  std::vector<NativeHandle> held_;
};

// Hands the disk back to the system after a run: every volume on the drive
// letters D to Z whose one extent lies on the disk is dismounted (its result
// ignored), so the system mounts the new partitions afresh.
void dismount_lettered_volumes(DiskControl& control, int drive_number);

}  // namespace kelvorn
