// SPDX-License-Identifier: GPL-3.0-or-later
// An image as a disk, on every system: its size in whole sectors, writes cut
// short at its end, and zeroing only inside it.
#include "os/image_device.h"

namespace kelvorn {

// Holds an image to a size fixed at the first successful query, so that it behaves like a disk of
// constant length. disk_bytes() supplies that size, and info, writes and zeroing are all bounded
// by it, directly or through within_disk(). Both ways of writing narrow the known hole before they
// pass the bytes to the base class.
Outcome ImageDevice::check_sector_size(std::uint32_t sector_size) {
  if (valid_sector_size(sector_size)) return {};
  return system_failure("a sector size of " + std::to_string(sector_size) + " bytes");
}

Result<std::uint64_t> ImageDevice::disk_bytes() {
  if (!disk_bytes_known_) {
    const Result<std::uint64_t> size = file_size();
    KELVORN_TRY(size);
    // A 1,000,000-byte file with 512-byte sectors gives 999,936: the last 64 bytes are no part of
    // the disk. A failed query is not remembered, so the next call asks again.
    disk_bytes_ = *size - *size % sector_size_;
    disk_bytes_known_ = true;
  }
  return disk_bytes_;
}

bool ImageDevice::within_disk(std::uint64_t position, std::uint64_t length) {
  const Result<std::uint64_t> size = disk_bytes();
  // Subtracting from the size, once position is known not to exceed it, avoids the wrap-around
  // that position + length could suffer.
  return size && position <= *size && length <= *size - position;
}

Result<DeviceInfo> ImageDevice::info() {
  const Result<std::uint64_t> size = disk_bytes();
  KELVORN_TRY(size);
  DeviceInfo info;
  info.size_bytes = *size;
  info.sector_size = sector_size_;
  info.removable = removable_;
  return info;
}

Result<Moved> ImageDevice::write(const void* buffer, std::size_t length) {
  const Result<std::uint64_t> size = disk_bytes();
  KELVORN_TRY(size);
  std::uint64_t room = position() < *size ? *size - position() : 0;
  const std::uint64_t at = position();
  note_data(position(), length);
  Result<Moved> moved = write_at_position(buffer, length < room ? length : static_cast<std::size_t>(room), false);
#ifndef _WIN32
  if (moved && length > room) moved->stopped = failed("write at byte " + std::to_string(at), "beyond the end of the disk").reason;
#else
  (void)at;
#endif
  return moved;
}

Outcome ImageDevice::write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data,
                                std::uint64_t length, std::uint64_t position) {
  if (!within_disk(position, length)) {
#ifndef _WIN32
    return failed("write at byte " + std::to_string(position), "beyond the end of the disk");
#else
    return system_failure({});
#endif
  }
  note_data(position, length);
  return ImageDeviceBase::write_from(source, source_offset, data, length, position);
}

void ImageDevice::note_data(std::uint64_t position, std::uint64_t length) {
  const std::uint64_t end = position + length;
  if (position >= known_hole_.to || end <= known_hole_.from) return;
  // With a hole of 4096 to 16384, a write of 4096 bytes at 8192 leaves 12288 to 16384; the part
  // before the write is forgotten.
  known_hole_ = end < known_hole_.to ? Hole{end, known_hole_.to} : Hole{};
}

bool ImageDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  if (!within_disk(position, length)) return false;
  return length == 0 || punch_hole(position, length);
}

}  // namespace kelvorn
