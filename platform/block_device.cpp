#include "platform/block_device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/disk_enumeration.h"
#include "platform/kernel_partitions.h"

namespace kelvorn {

namespace {

bool valid_kernel_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name[0] != '.';
}

}  // namespace

std::unique_ptr<BlockDevice> BlockDevice::open(const std::string& kernel_name, bool for_writing) {
  if (!valid_kernel_name(kernel_name) || read_sysfs("/sys/block/" + kernel_name + "/dev").empty()) return nullptr;
  int fd = ::open(("/dev/" + kernel_name).c_str(), (for_writing ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return adopt(fd, kernel_name);
}

std::unique_ptr<BlockDevice> BlockDevice::adopt(int fd, const std::string& kernel_name) {
  std::string expected =
      valid_kernel_name(kernel_name) ? read_sysfs("/sys/block/" + kernel_name + "/dev") : std::string();  // "major:minor"
  struct stat st {};
  if (expected.empty() || fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) ||
      std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) != expected) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<BlockDevice>(new BlockDevice(fd, kernel_name));
}

BlockDevice::BlockDevice(int fd, std::string name) : FdDevice(fd), name_(std::move(name)) {}

bool BlockDevice::info(DeviceInfo* out) {
  int sector_size = 0;
  std::uint64_t size = 0;
  if (ioctl(fd(), BLKSSZGET, &sector_size) != 0 || sector_size <= 0 || ioctl(fd(), BLKGETSIZE64, &size) != 0) {
    return false;
  }
  out->size_bytes = size;
  out->sector_size = static_cast<std::uint32_t>(sector_size);
  out->removable = read_sysfs("/sys/block/" + name_ + "/removable") == "1";
  return true;
}

bool BlockDevice::write(const void* buffer, std::size_t length, std::size_t* moved) {
  return write_at_position(buffer, length, moved, true);
}

bool BlockDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  if (position % 512 != 0 || length % 512 != 0) return false;
  if (length == 0) return true;
  // BLKZEROOUT takes the start and the length, both in bytes, not a start and an end.
  std::uint64_t range[2] = {position, length};
  return ioctl(fd(), BLKZEROOUT, range) == 0;
}

bool BlockDevice::flush() { return fsync(fd()) == 0; }

bool BlockDevice::refresh() {
  if (!flush()) return false;
  return reload_kernel_partitions(*this, fd(), name_);
}

void BlockDevice::settle() { wait_for_kernel_partitions(*this, name_); }

}  // namespace kelvorn
