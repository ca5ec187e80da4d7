/*
 * Presents a regular file as a fixed-size disk. The size is read anew with fstat for each query,
 * write and zeroing, and those are held inside its whole sectors. The descriptor opened here
 * belongs to the ImageDevice, whose base class closes it.
 */
#include "platform/image_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvorn {

std::unique_ptr<ImageDevice> ImageDevice::open(const std::string& path, bool for_writing,
                                               std::uint32_t sector_size, bool removable, std::string* why) {
  if (!valid_sector_size(sector_size)) {
    if (why) *why = "a sector size of " + std::to_string(sector_size) + " bytes";
    return nullptr;
  }
  struct stat st {};
  int fd = open_disk_file(path, for_writing, DiskFileKind::Regular, &st, why);
  if (fd < 0) return nullptr;
  return std::unique_ptr<ImageDevice>(new ImageDevice(fd, path, sector_size, removable));
}

ImageDevice::ImageDevice(int fd, std::string path, std::uint32_t sector_size, bool removable)
    : FdDevice(fd, std::move(path)), sector_size_(sector_size), removable_(removable) {}

bool ImageDevice::info(DeviceInfo* out) {
  struct stat st {};
  if (fstat(fd(), &st) != 0) return failed("size");
  auto size = static_cast<std::uint64_t>(st.st_size);
  // A tail shorter than a sector is not part of the disk: 1,000,000 bytes with 512-byte sectors
  // give 999,936.
  out->size_bytes = size - size % sector_size_;
  out->sector_size = sector_size_;
  out->removable = removable_;
  return true;
}

bool ImageDevice::write(const void* buffer, std::size_t length, std::size_t* moved) {
  *moved = 0;
  DeviceInfo disk;
  if (!info(&disk)) return false;
  std::uint64_t room = position() < disk.size_bytes ? disk.size_bytes - position() : 0;
  // The result is dropped on purpose of the cut: the part that fits is still written, and the
  // caller must compare *moved with length.
  if (length > room) failed("write at byte " + std::to_string(position()), "beyond the end of the disk");
  return write_at_position(buffer, length < room ? length : static_cast<std::size_t>(room), moved, false);
}

bool ImageDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  DeviceInfo disk;
  // Checking position first keeps the subtraction from wrapping, and position + length is never
  // formed, so it cannot overflow.
  if (!info(&disk) || position > disk.size_bytes || length > disk.size_bytes - position) return false;
  // fallocate rejects a length of 0 as invalid, so an empty range is answered here.
  if (length == 0) return true;
  return fallocate(fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(position),
                   static_cast<off_t>(length)) == 0;
}

bool ImageDevice::flush() { return fdatasync(fd()) == 0 || failed("flush"); }

}  // namespace kelvorn
