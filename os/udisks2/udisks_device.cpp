// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/udisks2/udisks_device.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "base/busy_wait.h"
#include "os/linux/disk_enumeration.h"
#include "os/linux/kernel_partitions.h"

namespace kelvorn {

namespace {

constexpr auto kSettleTimeout = std::chrono::seconds(5);
constexpr auto kSettlePoll = std::chrono::milliseconds(50);

// The kernel's names of the disk's partition devices ("sdb1", "loop3p1"), sorted as the service's list is.
std::vector<std::string> kernel_partition_names(const std::string& disk) {
  std::string separator = !disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back())) ? "p" : "";
  std::vector<std::string> names;
  for (const KernelPartition& partition : partitions_in_sysfs(disk)) {
    names.push_back(disk + separator + std::to_string(partition.number));
  }
  std::sort(names.begin(), names.end(), natural_less);
  return names;
}

Result<std::unique_ptr<BlockDevice>> open_through(UdisksClient& client, const UdisksDisk& disk,
                                                  const std::string& mode) {
  const Result<int> fd = client.open_device(disk.block_path, mode, false);
  KELVORN_TRY(fd);
  std::unique_ptr<BlockDevice> device = BlockDevice::adopt(*fd, disk.kernel_name);
  if (!device) return system_failure("the udisks2 service opened another device than " + disk.device);
  return device;
}

}  // namespace

Result<std::unique_ptr<UdisksDevice>> UdisksDevice::open(std::shared_ptr<UdisksClient> client,
                                                         const UdisksDisk& disk, bool for_writing) {
  std::unique_ptr<BlockDevice> fd_device;
  if (for_writing) {
    Result<std::unique_ptr<BlockDevice>> opened = open_through(*client, disk, "rw");
    KELVORN_TRY(opened);
    fd_device = std::move(*opened);
  }
  return std::unique_ptr<UdisksDevice>(new UdisksDevice(std::move(client), disk, std::move(fd_device)));
}

UdisksDevice::~UdisksDevice() {
  if (exclusive_fd_ >= 0) ::close(exclusive_fd_);
}

BlockDevice* UdisksDevice::fd_device() {
  if (!fd_device_) {
    Result<std::unique_ptr<BlockDevice>> opened = open_through(*client_, disk_, "r");
    if (opened) fd_device_ = std::move(*opened);
  }
  return fd_device_.get();
}

Result<DeviceInfo> UdisksDevice::info() {
  std::string sector_size = read_sysfs("/sys/block/" + disk_.kernel_name + "/queue/logical_block_size");
  if (sector_size.empty() || sector_size.find_first_not_of("0123456789") != std::string::npos) {
    return system_failure({});
  }
  DeviceInfo info;
  info.size_bytes = disk_.size;
  info.sector_size = static_cast<std::uint32_t>(std::stoul(sector_size));
  info.removable = disk_.removable;
  if (fd_device_) {  // an open disk answers for itself: its size may have changed since it was listed
    const Result<DeviceInfo> now = fd_device_->info();
    KELVORN_TRY(now);
    info.size_bytes = now->size_bytes;
    info.sector_size = now->sector_size;
  }
  return info;
}

Outcome UdisksDevice::seek(std::uint64_t position) {
  if (fd_device_) KELVORN_TRY(fd_device_->seek(position));
  position_ = position;
  return {};
}

Result<Moved> UdisksDevice::read(void* buffer, std::size_t length) {
  BlockDevice* device = fd_device();
  if (!device) return system_failure({});
  KELVORN_TRY(device->seek(position_));
  Result<Moved> moved = device->read(buffer, length);
  if (moved) position_ += moved->bytes;
  return moved;
}

Result<Moved> UdisksDevice::write(const void* buffer, std::size_t length) {
  if (!fd_device_) return system_failure({});
  KELVORN_TRY(fd_device_->seek(position_));
  Result<Moved> moved = fd_device_->write(buffer, length);
  if (moved) position_ += moved->bytes;
  return moved;
}

Outcome UdisksDevice::read_uncached(std::uint64_t position, void* buffer, std::size_t length) {
  BlockDevice* device = fd_device();
  if (!device) return system_failure({});
  return device->read_uncached(position, buffer, length);
}

bool UdisksDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  return fd_device_ && fd_device_->zero_range(position, length);
}

Outcome UdisksDevice::flush() {
  if (!fd_device_) return system_failure({});
  return fd_device_->flush();
}

Outcome UdisksDevice::refresh() { return {}; }

void UdisksDevice::hand_back() {
  // The kernel re-reads a table only for a holder of the exclusive claim: the
  // service is another holder, so the claim ends here; and udev, which the
  // service waits for, probes the disk only once nobody holds its lock.
  if (exclusive_fd_ >= 0) ::close(exclusive_fd_);
  exclusive_fd_ = -1;
  fd_device_.reset();
  if (ok(client_->rescan(disk_.block_path))) settle();
}

void UdisksDevice::settle() {
  auto deadline = std::chrono::steady_clock::now() + kSettleTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const Result<UdisksObjects> objects = client_->objects();
    if (!objects) return;
    if (partitions_shown(*objects, disk_.block_path) == kernel_partition_names(disk_.kernel_name)) return;
    std::this_thread::sleep_for(kSettlePoll);
  }
}

std::function<bool()> UdisksDevice::partitions_check() { return kernel_partitions_check(*this, disk_.kernel_name); }

Outcome UdisksDevice::lock_exclusive() {
  if (!fd_device_) return system_failure({});  // a disk opened for listing is not formatted
  return fd_device_->lock_exclusive();
}

Outcome UdisksDevice::release_volumes() {
  const Result<UdisksObjects> objects = client_->objects();
  KELVORN_TRY(objects);
  DiskInUse use = disk_in_use(*objects, disk_.block_path);
  if (use.empty()) return claim_exclusively();
  // The service answers an unmount once udev has probed the partition again,
  // and udev waits for the disk's lock: the lock is let go meanwhile, and
  // taken again (waiting, bounded, for a probe) once the disk is claimed.
  if (fd_device_) fd_device_->unlock();
  Outcome refused = release_in_use(use);
  if (!refused) refused = claim_exclusively();
  std::string reason;
  const auto relock = [&] {
    const Outcome locked = fd_device_->lock_exclusive();
    if (!locked) return Attempt::Done;
    reason = locked->reason;
    return held_elsewhere(reason) ? Attempt::Busy : Attempt::Failed;
  };
  if (fd_device_ && retry_while_busy(relock, BusyWait{}) != Attempt::Done) {
    return refused ? refused : system_failure(reason);
  }
  return refused;
}

Outcome UdisksDevice::release_in_use(const DiskInUse& use) {
  // The latest mount may sit on top of an earlier one: unmount in reverse.
  for (auto it = use.mounted.rbegin(); it != use.mounted.rend(); ++it) {
    if (Outcome failed = client_->unmount((*it)->path)) {
      return system_failure("can't unmount " + (*it)->device + ": " + failed->reason);
    }
  }
  for (const UdisksBlock* swap : use.swapping) {
    if (Outcome failed = client_->stop_swap(swap->path)) {
      return system_failure("can't stop the swap area " + swap->device + ": " + failed->reason);
    }
  }
  return {};
}

Outcome UdisksDevice::claim_exclusively() {
  if (exclusive_fd_ >= 0) return {};
  const Result<int> fd = client_->open_device(disk_.block_path, "r", true);
  if (!fd) return system_failure(disk_.device + " is in use: " + fd.failure().reason);
  exclusive_fd_ = *fd;
  return {};
}

}  // namespace kelvorn
