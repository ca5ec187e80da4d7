// SPDX-License-Identifier: GPL-3.0-or-later
// A run's hold on a whole-disk block device: its lock, the kernel's exclusive
// claim, and for a loop device the lock of the image file behind it; and how
// the hold ends, with the kernel's partitions in line with the table.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "base/busy_wait.h"
#include "base/printable.h"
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

Outcome BlockDevice::lock_exclusive() {
  if (!opened_here_) return FdDevice::lock_exclusive();  // the service that opened it claims it for the user
  if (lock_ < 0) {
    lock_ = ::open(path().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (lock_ < 0) return system_failure(printable(path()) + ": can't lock the disk: " + std::strerror(errno));
  }
  if (Outcome refused = lock_disk_file(lock_, path())) {
    ::close(lock_);  // a new descriptor at the next attempt
    lock_ = -1;
    return refused;
  }
  KELVORN_TRY(claim_.take(name_));
  const Result<int> backing = lock_loop_backing_file(name_, fd());
  KELVORN_TRY(backing);
  if (*backing >= 0) backing_lock_ = *backing;
  return {};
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
  std::unique_ptr<BlockDevice> disk = BlockDevice::open(name, false).value_or(nullptr);
  if (!disk) return false;
  const auto lock = [&] {
    const Outcome refused = disk->FdDevice::lock_exclusive();
    if (!refused) return Attempt::Done;
    return held_elsewhere(refused->reason) ? Attempt::Busy : Attempt::Failed;
  };
  BusyWait wait;
  wait.limit = kMomentaryLock;
  if (retry_while_busy(lock, wait) != Attempt::Done) return false;
  std::vector<KernelPartition> table;
  if (!table_partitions(*disk, &table)) return true;  // no table of ours now: the kernel's own scan stands
  return align_kernel_partitions(disk->fd(), name, table);
}

}  // namespace kelvorn
