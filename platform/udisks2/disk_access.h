// SPDX-License-Identifier: GPL-3.0-or-later
// How a front end reaches the machine's disks, chosen once when it starts and
// in force while this object lives: directly (root, or image mode), through
// the udisks2 service (anyone else, when the service is on the system bus), or
// not at all (then the front ends say so instead of listing nothing).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/disk_device.h"
#include "platform/disk_namespace.h"
#include "platform/udisks2/udisks_provider.h"

namespace kelvorn {

class FrontEndDiskAccess {
 public:
  FrontEndDiskAccess();
  FrontEndDiskAccess(const FrontEndDiskAccess&) = delete;
  FrontEndDiskAccess& operator=(const FrontEndDiskAccess&) = delete;

  DiskAccess access() const { return access_; }

  // Why the udisks2 service last refused to open a disk ("/dev/sdb: not
  // authorized"); empty when it has not.
  std::string last_failure() const { return udisks_ ? udisks_->last_failure() : std::string(); }

 private:
  DiskAccess access_;
  std::unique_ptr<UdisksProvider> udisks_;
  std::optional<ScopedDriveProvider> installed_;
};

}  // namespace kelvorn
