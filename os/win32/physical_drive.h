// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows physical disk, "\\.\PhysicalDrive%d", as a disk.
//
// Its size, sector size and removable flag come from
// IOCTL_DISK_GET_DRIVE_GEOMETRY_EX (removable when MediaType is
// RemovableMedia); taking it for a run locks its volumes, and its table is set
// through the layout requests, the volumes dismounted first. Every request goes through the
// DiskControl it was opened with.
#pragma once

#include <memory>
#include <string>

#include "table/raw_disk_table.h"
#include "os/system_drives.h"
#include "os/win32/handle_device.h"

namespace kelvorn {

class PhysicalDrive : public HandleDevice {
 public:
  // For listing: GENERIC_READ, FILE_SHARE_READ. For formatting: GENERIC_READ
  // and GENERIC_WRITE, FILE_SHARE_READ and FILE_SHARE_WRITE. Refused, with
  // the path and the system's reason, when the system refuses the drive.
  static Result<std::unique_ptr<PhysicalDrive>> open(int drive_number, bool for_writing, DiskControl& control);

  Result<DeviceInfo> info() override;
  Result<Moved> write(const void* buffer, std::size_t length) override;
  // No zeroing request of its own: the caller writes the zeros.
  bool zero_range(std::uint64_t, std::uint64_t) override { return false; }
  bool zeros_by_reading() const override { return true; }
  Outcome flush() override;
  // Flushes, then IOCTL_DISK_UPDATE_PROPERTIES.
  Outcome refresh() override;
  // The pause after disk requests: 1000 ms.
  void settle() override;
  // "PhysicalDrive3": the name the system knows the disk by.
  std::string kernel_name() const override { return drive_name(drive_number_); }
  static std::string drive_name(int drive_number) { return "PhysicalDrive" + std::to_string(drive_number); }
  // Vendor, model and serial number as the disk's storage properties give them
  // (IOCTL_STORAGE_QUERY_PROPERTY), and the device path.
  DiskIdentity identity();
  Outcome lock_exclusive() override { return table_.lock_volumes(); }
  TableWriter* table_writer() override { return &table_; }

 private:
  PhysicalDrive(NativeHandle handle, int drive_number, DiskControl& control)
      : HandleDevice(handle, system_disk_path(drive_name(drive_number))),
        drive_number_(drive_number), control_(control), table_(control, handle, drive_number) {}

  int drive_number_;
  DiskControl& control_;
  RawDiskTable table_;
};

// The N of "PhysicalDriveN"; false for any other name.
bool physical_drive_number(const std::string& name, int* number);

}  // namespace kelvorn
