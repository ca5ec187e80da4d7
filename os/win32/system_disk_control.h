// SPDX-License-Identifier: GPL-3.0-or-later
// The system's DiskControl: DeviceIoControl, CreateFileW on volumes and the
// volume list of FindFirstVolumeW.
#pragma once

#include "base/disk_control.h"

namespace kelvorn {

DiskControl& system_disk_control();

}  // namespace kelvorn
