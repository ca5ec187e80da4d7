// SPDX-License-Identifier: GPL-3.0-or-later
// An image as a disk, on every system: its size in whole sectors, writes cut
// short at its end, and zeroing only inside it.
#include "platform/image_device.h"

namespace kelvorn {

bool ImageDevice::sector_size_taken(std::uint32_t sector_size, std::string* why) {
  if (valid_sector_size(sector_size)) return true;
  if (why) *why = "a sector size of " + std::to_string(sector_size) + " bytes";
  return false;
}

bool ImageDevice::info(DeviceInfo* out) {
  std::uint64_t size = 0;
  if (!file_size(&size)) return false;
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
#ifndef _WIN32
  if (length > room) failed("write at byte " + std::to_string(position()), "beyond the end of the disk");
#endif
  return write_at_position(buffer, length < room ? length : static_cast<std::size_t>(room), moved, false);
}

bool ImageDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  DeviceInfo disk;
  if (!info(&disk) || position > disk.size_bytes || length > disk.size_bytes - position) return false;
  return length == 0 || punch_hole(position, length);
}

}  // namespace kelvorn
