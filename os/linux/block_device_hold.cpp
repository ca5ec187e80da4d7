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

Outcome BlockDevice::lock_exclusive() {
  KELVORN_TRY(FdDevice::lock_exclusive());
  if (!opened_here_) return {};  // the service that opened it claims it for the user
  KELVORN_TRY(claim_.take(name_));
  const Result<int> backing = lock_loop_backing_file(name_, fd());
  KELVORN_TRY(backing);
  if (*backing >= 0) backing_lock_ = *backing;
  return {};
}

}  // namespace kelvorn
