#include "platform/block_device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/disk_enumeration.h"
#include "platform/kernel_partitions.h"

namespace kelvorn {

std::unique_ptr<BlockDevice> BlockDevice::open(const std::string& kernel_name, bool for_writing) {
  if (kernel_name.empty() || kernel_name.find('/') != std::string::npos || kernel_name[0] == '.') return nullptr;
  std::string expected = read_sysfs("/sys/block/" + kernel_name + "/dev");  // "major:minor"
  if (expected.empty()) return nullptr;
  int fd = ::open(("/dev/" + kernel_name).c_str(), (for_writing ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) ||
      std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) != expected) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<BlockDevice>(new BlockDevice(fd, kernel_name));
}

BlockDevice::BlockDevice(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

BlockDevice::~BlockDevice() { ::close(fd_); }

bool BlockDevice::info(DeviceInfo* out) {
  int sector_size = 0;
  std::uint64_t size = 0;
  if (ioctl(fd_, BLKSSZGET, &sector_size) != 0 || sector_size <= 0 || ioctl(fd_, BLKGETSIZE64, &size) != 0) {
    return false;
  }
  out->size_bytes = size;
  out->sector_size = static_cast<std::uint32_t>(sector_size);
  out->removable = read_sysfs("/sys/block/" + name_ + "/removable") == "1";
  return true;
}

bool BlockDevice::seek(std::uint64_t position) {
  if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  position_ = position;
  return true;
}

bool BlockDevice::read(void* buffer, std::size_t length, std::size_t* moved) {
  *moved = 0;
  auto out = static_cast<char*>(buffer);
  while (*moved < length) {
    ssize_t n = pread(fd_, out + *moved, length - *moved, static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *moved += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool BlockDevice::write(const void* buffer, std::size_t length, std::size_t* moved) {
  *moved = 0;
  auto in = static_cast<const char*>(buffer);
  while (*moved < length) {
    ssize_t n = pwrite(fd_, in + *moved, length - *moved, static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    if ((n < 0 && errno == ENOSPC) || n == 0) break;  // the end of the disk: a short transfer
    if (n < 0) return false;
    *moved += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool BlockDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  if (position % 512 != 0 || length % 512 != 0) return false;
  if (length == 0) return true;
  std::uint64_t range[2] = {position, length};
  return ioctl(fd_, BLKZEROOUT, range) == 0;
}

bool BlockDevice::flush() { return fsync(fd_) == 0; }

bool BlockDevice::refresh() {
  if (!flush()) return false;
  return reload_kernel_partitions(*this, fd_, name_);
}

void BlockDevice::settle() { wait_for_kernel_partitions(*this, name_); }

}  // namespace kelvorn
