// SPDX-License-Identifier: GPL-3.0-or-later
// Handing a Windows disk's volumes back to the system after a run.
#include "os/volumes.h"

#include <windows.h>

#include "table/raw_disk_table.h"
#include "os/win32/physical_drive.h"
#include "os/win32/system_disk_control.h"

namespace kelvorn {

bool holds_mounted_root(const std::string&) { return false; }

Outcome dismount_disk_volumes(const std::string& kernel_name) {
  int number = 0;
  if (!physical_drive_number(kernel_name, &number)) return system_failure(kernel_name + " is not a physical disk");
  dismount_lettered_volumes(system_disk_control(), number);
  GetLogicalDrives();  // has the system look at its drive letters again
  return {};
}

}  // namespace kelvorn
