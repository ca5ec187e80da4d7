// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's own disks by drive number: what DiskSource::system() opens
// (os/disk_namespace.h). On Linux the whole-disk block devices in their
// listing order; on Windows "\\.\PhysicalDrive%d".
#pragma once

#include <memory>
#include <string>

#include "base/disk_device.h"

namespace kelvorn {

// Drive N of the system's disks; refused, with the reason where it is known,
// when it cannot be opened.
Result<std::unique_ptr<DiskDevice>> open_system_drive(int drive_number, bool for_writing);

// Opens the disk the system knows as `name` ("sdb"; "PhysicalDrive3");
// refused, with the reason where it is known, when it cannot be opened.
Result<std::unique_ptr<DiskDevice>> open_named_system_disk(const std::string& name, bool for_writing);

// The device path of the disk the system knows as `name`: "/dev/sdb";
// "\\.\PhysicalDrive3".
std::string system_disk_path(const std::string& name);

// What tells a disk's user which disk it is: vendor and model as the disk
// reports them, its serial number when known, and its device file.
struct DiskIdentity {
  std::string vendor;
  std::string model;
  std::string serial;
  std::string device;  // "/dev/sdb"; "\\\\.\\PhysicalDrive3"
};

// The identity of the disk the system knows as `name`: from sysfs on Linux,
// from the disk's storage properties on Windows.
DiskIdentity identify_system_disk(const std::string& name);

// A whole disk of the system: its drive number now and the name to open it by.
struct SystemDisk {
  int drive_number = 0;
  std::string name;  // "sdb"; "PhysicalDrive3"
};

// The whole disk named by its device path ("/dev/sdb"; "\\.\PhysicalDrive3").
// Refused, with the reason, for anything else. On Linux the disk is not
// opened (a user who is not root reaches disks through the udisks2 service):
// sysfs must know the device node as a whole disk.
Result<SystemDisk> system_disk_of_path(const std::string& path);

}  // namespace kelvorn
