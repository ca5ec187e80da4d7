// SPDX-License-Identifier: GPL-3.0-or-later
// A run's hold on a whole-disk block device: its lock, the kernel's exclusive
// claim, and for a loop device the lock of the image file behind it; and how
// the hold ends, with the kernel's partitions in line with the table.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "base/busy_wait.h"
#include "os/linux/block_device.h"
#include "os/linux/kernel_partitions.h"
#include "os/linux/loop_pair.h"
#include "os/linux/udev_close_answer.h"

namespace kelvorn {

namespace {

// How long a lock taken for a moment (a probe, udev's re-read) is waited for
// once a run has let go of its disk.
constexpr std::chrono::milliseconds kMomentaryLock{3000};

}  // namespace

BlockDevice::~BlockDevice() {
  if (backing_lock_ >= 0) ::close(backing_lock_);
  if (lock_ >= 0) ::close(lock_);
}

bool BlockDevice::lock_exclusive(std::string* why) {
  if (!opened_here_) return FdDevice::lock_exclusive(why);  // the service that opened it claims it for the user
  if (lock_ < 0) {
    lock_ = ::open(path().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (lock_ < 0) return failed("lock");
  }
  if (!lock_disk_file(lock_, path(), why)) {
    ::close(lock_);  // a new descriptor at the next attempt
    lock_ = -1;
    return failed("lock");
  }
  if (!claim_.take(name_, why)) return false;
  const int backing = lock_loop_backing_file(name_, fd(), why);
  if (backing == -1) return false;
  if (backing >= 0) backing_lock_ = backing;
  return true;
}

void BlockDevice::hand_back() {
  if (lock_ < 0) return;  // never locked here: closing the device lets go of it
  std::vector<KernelPartition> table;
  const bool partitioned = table_partitions(*this, &table);
  UdevCloseAnswer answer(name_);  // listening before the closing
  close_descriptor();
  answer.wait();
  if (partitioned) align_kernel_partitions(lock_, name_, table);
  claim_.release();
  if (backing_lock_ >= 0) ::close(backing_lock_);
  backing_lock_ = -1;
  ::close(lock_);  // read only: its closing makes udev re-read nothing
  lock_ = -1;
}

bool BlockDevice::put_partitions_in_line(const std::string& name) {
  std::unique_ptr<BlockDevice> disk = BlockDevice::open(name, false);
  if (!disk) return false;
  std::string why;
  const auto lock = [&] {
    if (disk->FdDevice::lock_exclusive(&why)) return Attempt::Done;
    return held_elsewhere(why) ? Attempt::Busy : Attempt::Failed;
  };
  BusyWait wait;
  wait.limit = kMomentaryLock;
  if (retry_while_busy(lock, wait) != Attempt::Done) return false;
  std::vector<KernelPartition> table;
  if (!table_partitions(*disk, &table)) return true;  // no table of ours now: the kernel's own scan stands
  return align_kernel_partitions(disk->fd(), name, table);
}

}  // namespace kelvorn
