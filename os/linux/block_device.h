// SPDX-License-Identifier: GPL-3.0-or-later
// A whole-disk Linux block device (/dev/sdb, /dev/loop0) as a disk.
//
// The device is opened without O_EXCL: the filesystems still mounted from it
// must stay reachable so that the table writer can unmount them first (an
// exclusive open fails while any partition of the disk is mounted). The run's
// exclusive claim is a second descriptor, taken with the lock or, on a disk
// with mounted or claimed partitions, once they are let go.
//
// On a disk this process opened itself, the lock is held on a read-only
// descriptor of its own, not on the one written through: at the hand-back
// the written descriptor closes first, so that udev's answer to the closing
// meets a locked disk and re-reads no table, and the lock is let go only once
// the kernel's partitions match the table written.
#pragma once

#include <memory>
#include <string>

#include "os/linux/disk_claim.h"
#include "os/linux/fd_device.h"

namespace kelvorn {

class BlockDevice : public FdDevice {
 public:
  // Opens /dev/<kernel_name>, read only or for reading and writing. Refused
  // (the path and the reason) when it cannot be opened or is not the
  // whole-disk block device sysfs names.
  static Result<std::unique_ptr<BlockDevice>> open(const std::string& kernel_name, bool for_writing);
  // Takes over a descriptor opened elsewhere (by a service that opens disks
  // for the user). Null, with the descriptor closed, when it is not the
  // whole-disk block device sysfs names.
  static std::unique_ptr<BlockDevice> adopt(int fd, const std::string& kernel_name);

  ~BlockDevice() override;

  // Once a run has let go of disk `name`: takes the disk's lock (waiting,
  // bounded, while a probe or a re-read holds it), reads the table on it again
  // (another run may have written its own meanwhile) and puts the kernel's
  // partitions in line with it (BLKPG, which needs the administrator), through
  // a read-only descriptor, whose closing makes udev re-read nothing. True when
  // they match then; false when the disk cannot be opened or another program
  // keeps its lock (the disk is in other hands: nothing is changed).
  static bool put_partitions_in_line(const std::string& name);

  Result<DeviceInfo> info() override;
  // The lock, then (on a disk this process opened itself) the kernel's
  // exclusive claim of the whole disk and, for a loop device, the lock of
  // its image file: refused when another program holds any of them.
  Outcome lock_exclusive() override;
  // On a disk this process opened and locked: closes the written descriptor,
  // waits (bounded) for udev's answer to it, puts the kernel's partitions in
  // line with the table, then lets go of the claim and the locks.
  void hand_back() override;
  // Ends short at the end of the disk.
  Result<Moved> write(const void* buffer, std::size_t length) override;
  // BLKZEROOUT over the range's whole pages of the kernel's cache, zeros
  // written over the parts of pages at its ends; the range must lie on
  // 512-byte boundaries.
  bool zero_range(std::uint64_t position, std::uint64_t length) override;
  bool zeros_by_reading() const override { return true; }
  Outcome flush() override;
  // Has the kernel read the range's pages ahead (POSIX_FADV_WILLNEED): a write
  // that covers a page only in part would otherwise read it first, alone.
  void will_write(std::uint64_t position, std::uint64_t length) override;
  // O_DIRECT reads into aligned memory (set on the open descriptor, so it works
  // on one a service handed over too); where the device takes no O_DIRECT, the
  // kernel's buffers are dropped (BLKFLSBUF) and the read goes through them.
  Outcome read_uncached(std::uint64_t position, void* buffer, std::size_t length) override;
  // BLKRRPART; where the kernel's partitions still differ from the table
  // written, they are deleted and added one by one (BLKPG). The kernel reads
  // the table through the cache the writes went to, so nothing is flushed.
  Outcome refresh() override;
  // Waits (at most about 5 seconds) until /sys/block shows the table's partitions.
  void settle() override;
  // Compares /sys/block with the table on disk now.
  std::function<bool()> partitions_check() override;
  std::string kernel_name() const override { return name_; }
  // The serial number and size where sysfs knows the serial; the path otherwise.
  std::string identity() const override;
  // Unmounts the disk's filesystems, then has the kernel drop every partition
  // (BLKPG); a busy one puts the dropped ones back and is named in the failure.
  Outcome release_partitions() override;

 private:
  BlockDevice(int fd, std::string path, std::string name, bool opened_here);

  // Writes `length` zeros at `position`, a page at a time.
  bool write_zeros(std::uint64_t position, std::uint64_t length);

  std::string name_;
  bool opened_here_;       // opened by this process, not handed over by a service
  DiskClaim claim_;        // the whole disk's O_EXCL claim, for the run
  int lock_ = -1;          // a read-only descriptor of the disk holding its lock, for the run
  int backing_lock_ = -1;  // a loop device's image file, locked for the run
};

}  // namespace kelvorn
