// A disk image file as a disk: the file's bytes are the disk's bytes.
//
// Transfers are positioned (pread/pwrite at a tracked 64-bit position), so a
// handle never depends on the file offset. The image's size is the file's size
// rounded down to whole sectors; its sector size and removable flag come from
// the caller (the disk namespace takes them from the file name).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fd_device.h"

namespace kelvorn {

class ImageDevice : public FdDevice {
 public:
  // Opens an existing regular file, read only or for reading and writing,
  // without waiting on a FIFO or a device in its place. Null, with *why (the
  // path and the reason) when given, when the file cannot be opened, is not a
  // regular file, or the sector size is not a power of two of at least 512.
  static std::unique_ptr<ImageDevice> open(const std::string& path, bool for_writing,
                                           std::uint32_t sector_size = 512, bool removable = true,
                                           std::string* why = nullptr);

  bool info(DeviceInfo* out) override;
  // Like a disk, an image never grows: a write past its end is cut short.
  bool write(const void* buffer, std::size_t length, std::size_t* moved) override;
  // Punches a hole (the file keeps its size); false where the file system cannot.
  bool zero_range(std::uint64_t position, std::uint64_t length) override;
  bool flush() override;
  bool refresh() override { return flush(); }
  void settle() override {}

 private:
  ImageDevice(int fd, std::string path, std::uint32_t sector_size, bool removable);

  std::uint32_t sector_size_;
  bool removable_;
};

}  // namespace kelvorn
