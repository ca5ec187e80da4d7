// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/system_drives.h"

#include "base/printable.h"
#include "os/disk_namespace.h"
#include "os/win32/physical_drive.h"
#include "os/win32/system_disk_control.h"

namespace kelvorn {

Result<std::unique_ptr<DiskDevice>> open_system_drive(int drive_number, bool for_writing) {
  return PhysicalDrive::open(drive_number, for_writing, system_disk_control());
}

Result<std::unique_ptr<DiskDevice>> open_named_system_disk(const std::string& name, bool for_writing) {
  int number = 0;
  if (physical_drive_number(name, &number)) return open_system_drive(number, for_writing);
  return system_failure(name + ": not a physical disk");
}

std::string system_disk_path(const std::string& name) { return "\\\\.\\" + name; }

DiskIdentity identify_system_disk(const std::string& name) {
  int number = 0;
  if (!physical_drive_number(name, &number)) return {};
  Result<std::unique_ptr<PhysicalDrive>> drive = PhysicalDrive::open(number, false, system_disk_control());
  if (!drive) return {{}, {}, {}, system_disk_path(name)};
  return (*drive)->identity();
}

Result<SystemDisk> system_disk_of_path(const std::string& path) {
  const std::string prefix = "\\\\.\\";
  int number = 0;
  if (path.compare(0, prefix.size(), prefix) != 0 || !physical_drive_number(path.substr(prefix.size()), &number) ||
      !open_system_drive(number, false).ok()) {
    return system_failure(printable(path) + " is not a physical disk (\\\\.\\PhysicalDriveN)");
  }
  return SystemDisk{number, path.substr(prefix.size())};
}

}  // namespace kelvorn
