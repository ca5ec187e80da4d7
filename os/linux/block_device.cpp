// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/block_device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/linux/disk_enumeration.h"
#include "os/linux/kernel_partitions.h"
#include "base/printable.h"

namespace kelvorn {

// Ties a kernel disk name to a descriptor checked against sysfs, then serves size, writes, zeroing
// and partition upkeep through that descriptor. Both ways in, open() and adopt(), compare the
// device node's major and minor numbers with those under /sys/block; they differ in the flag that
// later decides how the disk is locked. Zeroing splits a range into edges, written through the
// kernel's cache, and whole pages, zeroed by one request. Partition work is left to helpers that
// take the device, its descriptor or its name.
Result<std::unique_ptr<BlockDevice>> BlockDevice::open(const std::string& kernel_name, bool for_writing) {
  const std::string path = "/dev/" + kernel_name;
  auto refuse = [&](const std::string& reason) { return system_failure(printable(path) + ": " + reason); };
  // The name becomes part of paths under /dev and /sys/block, so a slash or a leading dot, as in
  // "../sda", could lead out of them.
  if (kernel_name.empty() || kernel_name.find('/') != std::string::npos || kernel_name[0] == '.') {
    return refuse("not a disk's name");
  }
  std::string expected = read_sysfs("/sys/block/" + kernel_name + "/dev");  // "major:minor"
  if (expected.empty()) return refuse("no such disk");
  struct stat st {};
  const Result<int> fd = open_disk_file(path, for_writing, DiskFileKind::Block, &st);
  KELVORN_TRY(fd);
  // No object owns the descriptor yet, so a mismatch has to close it here.
  if (std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) != expected) {
    ::close(*fd);
    return refuse("not the device of the disk " + expected);
  }
  return std::unique_ptr<BlockDevice>(new BlockDevice(*fd, path, kernel_name, true));
}

std::unique_ptr<BlockDevice> BlockDevice::adopt(int fd, const std::string& kernel_name) {
  const bool valid = !kernel_name.empty() && kernel_name.find('/') == std::string::npos && kernel_name[0] != '.';
  std::string expected = valid ? read_sysfs("/sys/block/" + kernel_name + "/dev") : std::string();  // "major:minor"
  struct stat st {};
  // The order matters: st is filled only by a successful fstat, and st_rdev identifies a device
  // only when the mode says the file is one.
  if (expected.empty() || fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) ||
      std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) != expected) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<BlockDevice>(new BlockDevice(fd, "/dev/" + kernel_name, kernel_name, false));
}

BlockDevice::BlockDevice(int fd, std::string path, std::string name, bool opened_here)
    : FdDevice(fd, std::move(path)), name_(std::move(name)), opened_here_(opened_here) {}

Result<DeviceInfo> BlockDevice::info() {
  int sector_size = 0;
  std::uint64_t size = 0;
  if (ioctl(fd(), BLKSSZGET, &sector_size) != 0 || sector_size <= 0 || ioctl(fd(), BLKGETSIZE64, &size) != 0) {
    return failed("size");
  }
  DeviceInfo info;
  info.size_bytes = size;
  info.sector_size = static_cast<std::uint32_t>(sector_size);
  // Anything but "1", an empty answer included, counts as not removable.
  info.removable = read_sysfs("/sys/block/" + name_ + "/removable") == "1";
  return info;
}

Result<Moved> BlockDevice::write(const void* buffer, std::size_t length) {
  return write_at_position(buffer, length, true);
}

namespace {

constexpr std::uint64_t kCachePage = 4096;  // the unit of the kernel's cache of the disk
constexpr std::uint8_t kZeroPage[kCachePage] = {};

}  // namespace

bool BlockDevice::write_zeros(std::uint64_t position, std::uint64_t length) {
  // An Outcome that tests true holds a refusal. The seek moves the device's current position,
  // which the writes below then advance.
  if (Outcome failed = seek(position)) return false;
  for (std::uint64_t done = 0; done < length;) {
    const auto n = static_cast<std::size_t>(std::min(length - done, kCachePage));
    const Result<Moved> moved = write_at_position(kZeroPage, n, false);
    // A short write counts as failure, though zeros written before it stay on the disk.
    if (!moved || moved->bytes != n) return false;
    done += n;
  }
  return true;
}

bool BlockDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  if (position % 512 != 0 || length % 512 != 0) return false;
  if (length == 0) return true;
  // The kernel drops its cache of the range first and, while the disk is
  // claimed, refuses (EBUSY) where a page of it holds data not yet written
  // out, such as a page the range shares with a write just before it. The
  // pages at either end that the range only partly covers are written as
  // zeros; the whole pages between go as one request.
  const std::uint64_t end = position + length;
  // The start is rounded up and the end down. For position 6144 and length 12288 the end is 18432,
  // so the whole pages run from 8192 to 16384, with 2048 bytes left to write at either end.
  const std::uint64_t first_page = (position + kCachePage - 1) / kCachePage * kCachePage;
  const std::uint64_t last_page = end / kCachePage * kCachePage;
  // No whole page lies inside, as with 1024 bytes at 512, where first_page is 4096 and last_page
  // 0. Without this exit the subtractions below would wrap around.
  if (first_page >= last_page) return write_zeros(position, length);
  if (!write_zeros(position, first_page - position) || !write_zeros(last_page, end - last_page)) return false;
  // The request takes a start and a length, not a start and an end.
  std::uint64_t range[2] = {first_page, last_page - first_page};
  if (ioctl(fd(), BLKZEROOUT, range) == 0) return true;
  // A false result here does not mean an untouched range: the edges have already been zeroed.
  if (errno != EBUSY) return false;
  // Whole pages written to but not yet written out: out they go, then the request again.
  const auto from = static_cast<off64_t>(first_page), count = static_cast<off64_t>(last_page - first_page);
  // Waiting both before and after the write-out leaves the pages clean for the second request.
  // This does not flush the drive's own cache; that remains the work of flush().
  return sync_file_range(fd(), from, count, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                SYNC_FILE_RANGE_WAIT_AFTER) == 0 &&
         ioctl(fd(), BLKZEROOUT, range) == 0;
}

void BlockDevice::will_write(std::uint64_t position, std::uint64_t length) {
  // Only advice, so its result is ignored. A length of 0 would mean everything up to the end of
  // the disk.
  posix_fadvise(fd(), static_cast<off_t>(position), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

Outcome BlockDevice::flush() {
  if (fsync(fd()) != 0) return failed("flush");
  return {};
}

Outcome BlockDevice::refresh() {
  if (reload_kernel_partitions(*this, fd(), name_)) return {};
  return failed("re-read of the partitions", "the kernel's partitions differ from the table");
}

Outcome BlockDevice::release_partitions() {
  // The claim is handed over as a callback because the kernel grants it only once no partition is
  // held, a moment that comes inside the helper.
  return release_kernel_partitions(fd(), name_, [this] { return claim_.claim_released(); });
}

std::string BlockDevice::identity() const {
  std::string serial = read_sysfs("/sys/block/" + name_ + "/device/serial");
  if (serial.empty()) serial = read_sysfs("/sys/block/" + name_ + "/device/wwid");
  if (serial.empty()) return path();
  // The size, in 512-byte units, tells apart disks of different capacity that report the same
  // serial.
  return serial + " " + read_sysfs("/sys/block/" + name_ + "/size");
}

void BlockDevice::settle() { wait_for_kernel_partitions(*this, name_); }

std::function<bool()> BlockDevice::partitions_check() { return kernel_partitions_check(*this, name_); }

}  // namespace kelvorn
