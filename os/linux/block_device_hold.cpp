// SPDX-License-Identifier: GPL-3.0-or-later
// A run's hold on a whole-disk block device beyond its lock: the kernel's
// exclusive claim, and for a loop device the lock of the image file behind it.
#include <unistd.h>

#include "os/linux/block_device.h"
#include "os/linux/loop_pair.h"

namespace kelvorn {

BlockDevice::~BlockDevice() {
  if (backing_lock_ >= 0) ::close(backing_lock_);
}

bool BlockDevice::lock_exclusive(std::string* why) {
  if (!FdDevice::lock_exclusive(why)) return false;
  if (!opened_here_) return true;  // the service that opened it claims it for the user
  if (!claim_.take(name_, why)) return false;
  const int backing = lock_loop_backing_file(name_, fd(), why);
  if (backing == -1) return false;
  if (backing >= 0) backing_lock_ = backing;
  return true;
}

}  // namespace kelvorn
