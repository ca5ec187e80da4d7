// SPDX-License-Identifier: GPL-3.0-or-later
// An image as a disk, on every system: its size in whole sectors, writes cut
// short at its end, and zeroing only inside it.
#include "os/image_device.h"

namespace kelvorn {

bool ImageDevice::sector_size_taken(std::uint32_t sector_size, std::string* why) {
  if (valid_sector_size(sector_size)) return true;
  if (why) *why = "a sector size of " + std::to_string(sector_size) + " bytes";
  return false;
}

bool ImageDevice::disk_bytes(std::uint64_t* bytes) {
  if (!disk_bytes_known_) {
    std::uint64_t size = 0;
    if (!file_size(&size)) return false;
    disk_bytes_ = size - size % sector_size_;
    disk_bytes_known_ = true;
  }
  *bytes = disk_bytes_;
  return true;
}

bool ImageDevice::within_disk(std::uint64_t position, std::uint64_t length) {
  std::uint64_t size = 0;
  return disk_bytes(&size) && position <= size && length <= size - position;
}

bool ImageDevice::info(DeviceInfo* out) {
  if (!disk_bytes(&out->size_bytes)) return false;
  out->sector_size = sector_size_;
  out->removable = removable_;
  return true;
}

bool ImageDevice::write(const void* buffer, std::size_t length, std::size_t* moved) {
  *moved = 0;
  std::uint64_t size = 0;
  if (!disk_bytes(&size)) return false;
  std::uint64_t room = position() < size ? size - position() : 0;
#ifndef _WIN32
  if (length > room) failed("write at byte " + std::to_string(position()), "beyond the end of the disk");
#endif
  note_data(position(), length);
  return write_at_position(buffer, length < room ? length : static_cast<std::size_t>(room), moved, false);
}

bool ImageDevice::write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data,
                             std::uint64_t length, std::uint64_t position, std::string* source_failure) {
  if (!within_disk(position, length)) {
#ifndef _WIN32
    failed("write at byte " + std::to_string(position), "beyond the end of the disk");
#endif
    return false;
  }
  note_data(position, length);
  return ImageDeviceBase::write_from(source, source_offset, data, length, position, source_failure);
}

void ImageDevice::note_data(std::uint64_t position, std::uint64_t length) {
  const std::uint64_t end = position + length;
  if (position >= known_hole_.to || end <= known_hole_.from) return;
  known_hole_ = end < known_hole_.to ? Hole{end, known_hole_.to} : Hole{};
}

bool ImageDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  if (!within_disk(position, length)) return false;
  return length == 0 || punch_hole(position, length);
}

}  // namespace kelvorn
