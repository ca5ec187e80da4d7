// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's exclusive claim on a whole disk: an open with O_EXCL, the way
// mkfs, mount, device-mapper and md take a device. While a run holds it the
// kernel refuses everyone else's exclusive open; a disk someone else holds so
// is refused.
//
// A mounted or otherwise claimed partition keeps the whole disk from being
// claimed as well; such a disk is claimed once its partitions are let go.
#pragma once

#include <string>

#include "base/failure.h"

namespace kelvorn {

class DiskClaim {
 public:
  DiskClaim() = default;
  ~DiskClaim();
  DiskClaim(const DiskClaim&) = delete;
  DiskClaim& operator=(const DiskClaim&) = delete;

  // Claims /dev/<kernel_name>. True when claimed, or when only the disk's
  // own partitions or filesystems stand in the way (claim_released() then
  // finishes it); fails, with the reason, when another program holds the disk.
  Outcome take(const std::string& kernel_name);
  // After the partitions were let go: the claim take() could not make yet.
  Outcome claim_released();

  bool held() const { return fd_ >= 0; }
  // Ends the claim ahead of the object.
  void release();

 private:
  std::string name_;
  int fd_ = -1;
};

// Who holds the whole disk `kernel_name`, as sysfs names it ("dm-0 (vg-data)",
// "md0"); empty when it names no one.
std::string disk_holder(const std::string& kernel_name);

}  // namespace kelvorn
