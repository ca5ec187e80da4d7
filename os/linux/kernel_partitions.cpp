// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/kernel_partitions.h"

#include <linux/blkpg.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/busy_wait.h"
#include "os/linux/block_device.h"
#include "os/linux/disk_enumeration.h"
#include "os/linux/fd_device.h"
#include "base/printable.h"
#include "os/volumes.h"

namespace kelvorn {

namespace {

bool blkpg(int fd, int op, const KernelPartition& partition) {
  blkpg_partition part{};
  part.pno = partition.number;
  part.start = static_cast<long long>(partition.start * 512);
  part.length = static_cast<long long>(partition.size * 512);
  blkpg_ioctl_arg arg{};
  arg.op = op;
  arg.datalen = sizeof part;
  arg.data = &part;
  return ioctl(fd, BLKPG, &arg) == 0;
}

bool contains(const std::vector<KernelPartition>& list, const KernelPartition& p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

// Whether another block device is built on the partition (a device-mapper or
// md volume): such a hold does not end by itself.
bool has_holders(const std::string& name, int number) {
  std::error_code error;
  std::string partition = partition_device_path(name, number).substr(5);  // past "/dev/"
  std::filesystem::directory_iterator holders("/sys/block/" + name + "/" + partition + "/holders", error);
  return !error && holders != std::filesystem::directory_iterator();
}

// Drops one partition. A probe that opened it a moment ago (udev, a desktop
// service) is waited for, bounded; false with errno when it stays busy.
bool drop_partition(int fd, const std::string& name, const KernelPartition& partition, const BusyWait& wait) {
  int reason = 0;
  const auto drop = [&] {
    if (blkpg(fd, BLKPG_DEL_PARTITION, partition) || errno == ENXIO) return Attempt::Done;  // ENXIO: gone already
    reason = errno;
    return reason == EBUSY && !has_holders(name, partition.number) ? Attempt::Busy : Attempt::Failed;
  };
  if (retry_while_busy(drop, wait) == Attempt::Done) return true;
  errno = reason;
  return false;
}

}  // namespace

std::vector<KernelPartition> partitions_in_sysfs(const std::string& name) {
  std::vector<KernelPartition> out;
  std::error_code error;
  std::string dir = "/sys/block/" + name;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    // A partition's folder is named after the disk ("sdb1", "loop0p1"); the
    // disk's own attributes need not be asked.
    const std::string folder = entry.path().filename().string();
    if (folder.size() <= name.size() || folder.compare(0, name.size(), name) != 0) continue;
    std::string path = entry.path().string();
    std::string number = read_sysfs(path + "/partition");
    if (number.empty()) continue;
    KernelPartition p;
    p.number = std::atoi(number.c_str());
    p.start = std::strtoull(read_sysfs(path + "/start").c_str(), nullptr, 10);
    p.size = std::strtoull(read_sysfs(path + "/size").c_str(), nullptr, 10);
    out.push_back(p);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return out;
}

bool align_kernel_partitions(int fd, const std::string& name, const std::vector<KernelPartition>& table) {
  std::vector<KernelPartition> shown = partitions_in_sysfs(name);
  if (shown == table) return true;
  for (const KernelPartition& p : shown) {
    if (!contains(table, p) && !drop_partition(fd, name, p, BusyWait{})) return false;
  }
  for (const KernelPartition& p : table) {
    if (!contains(shown, p) && !blkpg(fd, BLKPG_ADD_PARTITION, p)) return false;
  }
  return partitions_in_sysfs(name) == table;
}

bool reload_kernel_partitions(DiskDevice& disk, int fd, const std::string& name) {
  ioctl(fd, BLKRRPART);  // fails on disks without partition scanning; the comparison below decides
  std::vector<KernelPartition> table;
  if (!table_partitions(disk, &table)) return true;  // not a table of ours: the kernel's own scan stands
  return align_kernel_partitions(fd, name, table);
}

std::string partition_device_path(const std::string& name, int number) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/block/" + name, error)) {
    if (read_sysfs(entry.path().string() + "/partition") == std::to_string(number)) {
      return "/dev/" + entry.path().filename().string();
    }
  }
  bool ends_in_digit = !name.empty() && name.back() >= '0' && name.back() <= '9';
  return "/dev/" + name + (ends_in_digit ? "p" : "") + std::to_string(number);
}

namespace {

// What has been let go so far, and putting it back.
struct Released {
  int fd;
  const BusyWait& wait;
  std::vector<KernelPartition> dropped;
  std::vector<MountedVolume> unmounted;

  // Partitions first (their device nodes come back), then the mounts on them.
  void put_back() {
    for (auto back = dropped.rbegin(); back != dropped.rend(); ++back) blkpg(fd, BLKPG_ADD_PARTITION, *back);
    dropped.clear();
    remount_volumes(unmounted);
    unmounted.clear();
  }
};

std::string busy_text(const std::string& name, const KernelPartition& partition, int reason) {
  return printable(partition_device_path(name, partition.number)) + " is in use (" +
         (reason == EBUSY ? std::string("open, mounted, swap, or held by another device") : std::strerror(reason)) +
         ")";
}

// The numbers of the partitions a volume of the list is mounted from.
std::vector<int> mounted_partitions(const std::string& name, const std::vector<MountedVolume>& volumes) {
  std::vector<int> numbers;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/block/" + name, error)) {
    std::string number = read_sysfs(entry.path().string() + "/partition");
    std::string dev = read_sysfs(entry.path().string() + "/dev");
    if (number.empty()) continue;
    for (const MountedVolume& volume : volumes) {
      if (volume.device == dev) numbers.push_back(std::atoi(number.c_str()));
    }
  }
  return numbers;
}

// Drops the partitions `pick` chooses, from the last one. Fails naming the
// first that stays busy.
template <typename Pick>
Outcome drop_partitions(Released& released, const std::string& name, Pick pick) {
  std::vector<KernelPartition> shown = partitions_in_sysfs(name);
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    if (!pick(*it)) continue;
    if (!drop_partition(released.fd, name, *it, released.wait)) return system_failure(busy_text(name, *it, errno));
    released.dropped.push_back(*it);
  }
  return {};
}

}  // namespace

Outcome release_kernel_partitions(int fd, const std::string& name, const std::function<Outcome()>& then,
                                  const BusyWait& wait) {
  // Everything that can refuse the run before anything is unmounted: swap in
  // use, and a partition that is not mounted but busy (dropping it tells).
  std::vector<std::string> swaps = swaps_on_disk(name);
  if (!swaps.empty()) return system_failure(printable(swaps.front()) + " is in use as swap");
  Released released{fd, wait, {}, {}};
  const std::vector<MountedVolume> volumes = volumes_on_disk(name);
  const std::vector<int> mounted = mounted_partitions(name, volumes);
  auto is_mounted = [&](const KernelPartition& p) {
    return std::find(mounted.begin(), mounted.end(), p.number) != mounted.end();
  };
  Outcome refused = drop_partitions(released, name, [&](const KernelPartition& p) { return !is_mounted(p); });
  // Then the mounted ones: unmounted and dropped; a refusal now puts them back.
  if (!refused) {
    dismount_volumes(volumes, &released.unmounted);
    std::vector<MountedVolume> staying = volumes_on_disk(name);
    if (!staying.empty()) refused = system_failure(stays_mounted_text(staying.front()));
  }
  if (!refused) refused = drop_partitions(released, name, [](const KernelPartition&) { return true; });
  if (!refused && then) refused = then();
  if (refused) released.put_back();
  return refused;
}

std::function<bool()> kernel_partitions_check(DiskDevice& disk, const std::string& name) {
  std::vector<KernelPartition> table;
  if (!table_partitions(disk, &table)) return [] { return true; };
  return [table, name] { return partitions_in_sysfs(name) == table || BlockDevice::put_partitions_in_line(name); };
}

bool wait_for_kernel_partitions(DiskDevice& disk, const std::string& name, int timeout_ms) {
  std::vector<KernelPartition> table;
  if (!table_partitions(disk, &table)) return true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (partitions_in_sysfs(name) != table) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace kelvorn
