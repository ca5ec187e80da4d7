// SPDX-License-Identifier: GPL-3.0-or-later
// The system mounts the new partitions by itself once the volumes are
// dismounted: nothing to wait for.
#include "os/disk_settle.h"

namespace kelvorn {

struct DiskSettle::Handles {};

DiskSettle::DiskSettle(const std::string&) {}
DiskSettle::~DiskSettle() = default;
void DiskSettle::wait(std::chrono::milliseconds) {}

}  // namespace kelvorn
