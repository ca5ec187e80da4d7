// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/image_device.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/linux/loop_pair.h"
#include "base/printable.h"

namespace kelvorn {

Result<std::unique_ptr<ImageDevice>> ImageDevice::open(const std::string& path, bool for_writing,
                                                       std::uint32_t sector_size, bool removable) {
  KELVORN_TRY(check_sector_size(sector_size));
  struct stat st {};
  const Result<int> fd = open_disk_file(path, for_writing, DiskFileKind::Regular, &st);
  KELVORN_TRY(fd);
  return std::unique_ptr<ImageDevice>(new ImageDevice(*fd, path, sector_size, removable));
}

ImageDevice::ImageDevice(int fd, std::string path, std::uint32_t sector_size, bool removable)
    : FdDevice(fd, std::move(path)), sector_size_(sector_size), removable_(removable) {}

Result<std::uint64_t> ImageDevice::file_size() {
  struct stat st {};
  if (fstat(fd(), &st) != 0) return failed("size");
  return static_cast<std::uint64_t>(st.st_size);
}

namespace {

// Where the file's next data at or after `position` begins: UINT64_MAX when
// none follows, 0 when the system cannot tell (then nothing counts as a hole).
std::uint64_t next_data(int fd, std::uint64_t position) {
  const off_t data = lseek(fd, static_cast<off_t>(position), SEEK_DATA);
  if (data < 0) return errno == ENXIO ? UINT64_MAX : 0;  // ENXIO: no data to the end of the file
  return static_cast<std::uint64_t>(data);
}

}  // namespace

// A range that holds no data (a hole of a sparse image) already reads as
// zeros; asking where the next data lies costs less than a punch. One answer
// serves the zeroing requests that follow until the next write (the inode
// tables of a whole file system, group after group).
bool ImageDevice::reads_as_hole(std::uint64_t position, std::uint64_t length) {
  if (position < known_hole_.from || position >= known_hole_.to) {
    known_hole_ = {position, next_data(fd(), position)};
  }
  return known_hole_.to >= position + length;
}

bool ImageDevice::punch_hole(std::uint64_t position, std::uint64_t length) {
  if (reads_as_hole(position, length)) return true;
  return fallocate(fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(position),
                   static_cast<off_t>(length)) == 0;
}

bool ImageDevice::reads_as_zeros(std::uint64_t position, std::uint64_t length) {
  if (!within_disk(position, length)) return false;
  return length == 0 || reads_as_hole(position, length);
}

Outcome ImageDevice::lock_exclusive() {
  KELVORN_TRY(FdDevice::lock_exclusive());
  struct stat st {};
  const std::string loop = fstat(fd(), &st) == 0 ? loop_device_of(st) : std::string();
  if (loop.empty()) return {};
  return system_failure(printable(path()) + ": the disk is in use (attached to " + loop + "; format " + loop +
                        " instead)");
}

Outcome ImageDevice::flush() {
  if (fdatasync(fd()) != 0) return failed("flush");
  return {};
}

}  // namespace kelvorn
