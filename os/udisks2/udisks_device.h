// SPDX-License-Identifier: GPL-3.0-or-later
// A disk opened through the udisks2 service, for a user who may not open the
// block device directly.
//
// The service hands over a file descriptor on the whole disk (Block.OpenDevice);
// transfers, zeroing and flushing go through it as on any block device. What
// needs the administrator's rights goes to the service instead: unmounting the
// disk's filesystems and stopping its swap before the table is written, and
// re-reading the table once the run lets go of the disk (Block.Rescan). A disk opened for listing
// only holds no descriptor until it is first read.
#pragma once

#include <memory>
#include <string>

#include "os/linux/block_device.h"
#include "base/disk_device.h"
#include "os/udisks2/udisks_client.h"
#include "os/udisks2/udisks_objects.h"

namespace kelvorn {

class UdisksDevice : public DiskDevice {
 public:
  // For writing, opens the disk ("rw") at once, which may ask for a password;
  // fails, with the service's reason, when the service refuses.
  static Result<std::unique_ptr<UdisksDevice>> open(std::shared_ptr<UdisksClient> client, const UdisksDisk& disk,
                                                    bool for_writing);
  ~UdisksDevice() override;
  UdisksDevice(const UdisksDevice&) = delete;
  UdisksDevice& operator=(const UdisksDevice&) = delete;

  // Size from the service, sector size from sysfs, removable when the service's
  // drive says so (Removable or MediaRemovable).
  Result<DeviceInfo> info() override;
  Outcome seek(std::uint64_t position) override;
  Result<Moved> read(void* buffer, std::size_t length) override;
  Result<Moved> write(const void* buffer, std::size_t length) override;
  bool zero_range(std::uint64_t position, std::uint64_t length) override;
  // From the medium, as the disk's own descriptor reads it (O_DIRECT).
  Outcome read_uncached(std::uint64_t position, void* buffer, std::size_t length) override;
  bool zeros_by_reading() const override { return true; }
  Outcome flush() override;
  // Nothing to do: the table is re-read once, at the hand-back: the service
  // waits for udev, and udev for the lock this run holds.
  Outcome refresh() override;
  // Ends the exclusive claim, closes the descriptor (and so the lock), then
  // Block.Rescan and the wait below.
  void hand_back() override;
  // Waits (at most about 5 seconds) until the service shows the partitions the
  // kernel made of the table.
  void settle() override;
  // Compares /sys/block with the table on disk now.
  std::function<bool()> partitions_check() override;
  std::string kernel_name() const override { return disk_.kernel_name; }
  // The block device's own lock, on the descriptor the service handed over.
  Outcome lock_exclusive() override;

  // Before the table: unmounts every filesystem of the disk and stops its swap
  // through the service, then claims the disk exclusively (O_EXCL) so that
  // nothing mounts it until the table is re-read (refresh). Fails, naming the
  // partition and the reason, when one stays in use.
  Outcome release_volumes() override;

  const UdisksDisk& disk() const { return disk_; }

 private:
  UdisksDevice(std::shared_ptr<UdisksClient> client, UdisksDisk disk, std::unique_ptr<BlockDevice> fd_device)
      : client_(std::move(client)), disk_(std::move(disk)), fd_device_(std::move(fd_device)) {}

  // Unmounts the filesystems and stops the swap areas in use through the service.
  Outcome release_in_use(const DiskInUse& use);
  // The O_EXCL claim that keeps the disk's partitions from being mounted until the hand-back.
  Outcome claim_exclusively();

  // The descriptor for transfers: opened for reading on first use when the disk was opened for listing.
  BlockDevice* fd_device();

  std::shared_ptr<UdisksClient> client_;
  UdisksDisk disk_;
  std::unique_ptr<BlockDevice> fd_device_;
  std::uint64_t position_ = 0;  // kept here so that a descriptor opened late starts where seek asked
  int exclusive_fd_ = -1;      // the O_EXCL claim taken by release_volumes
};

}  // namespace kelvorn
