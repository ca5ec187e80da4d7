// SPDX-License-Identifier: GPL-3.0-or-later
// A disk image file as a disk: the file's bytes are the disk's bytes.
//
// Transfers are positioned (pread/pwrite, or on Windows ReadFile/WriteFile
// with an offset, at a tracked 64-bit position), so a handle never depends on
// the file offset. On Windows the file is made sparse when opened for writing,
// zeroing is FSCTL_SET_ZERO_DATA, and a handle for writing shares the file
// with readers only, so that a second writer is refused. The image's size is the file's size
// rounded down to whole sectors; its sector size and removable flag come from
// the caller (the disk namespace takes them from the file name).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#ifdef _WIN32
#include "os/win32/handle_device.h"
#else
#include "os/linux/fd_device.h"
#endif

namespace kelvorn {

#ifdef _WIN32
using ImageDeviceBase = HandleDevice;
#else
using ImageDeviceBase = FdDevice;
#endif

class ImageDevice : public ImageDeviceBase {
 public:
  // Opens an existing regular file, read only or for reading and writing,
  // without waiting on a FIFO or a device in its place. Refused (the path and
  // the reason) when the file cannot be opened or is not a regular file, or
  // when the sector size is not a power of two of at least 512.
  static Result<std::unique_ptr<ImageDevice>> open(const std::string& path, bool for_writing,
                                                   std::uint32_t sector_size = 512, bool removable = true);

  Result<DeviceInfo> info() override;
#ifndef _WIN32
  // The file's lock; an image attached to a loop device is that device's
  // disk and is refused, naming the device.
  Outcome lock_exclusive() override;
#endif
  // Like a disk, an image never grows: a write past its end is cut short.
  Result<Moved> write(const void* buffer, std::size_t length) override;
  // Refused, before a byte is written, when it would reach past the image's end.
  Outcome write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data, std::uint64_t length,
                     std::uint64_t position) override;
  // Punches a hole (the file keeps its size); false where the file system cannot.
  bool zero_range(std::uint64_t position, std::uint64_t length) override;
#ifndef _WIN32
  // A hole of the file inside the image reads as zeros.
  bool reads_as_zeros(std::uint64_t position, std::uint64_t length) override;
#endif
  Outcome flush() override;
  // The system keeps no view of an image's partitions, so there is nothing to
  // re-read; what was written reaches the medium with flush().
  Outcome refresh() override { return {}; }
  void settle() override {}

 private:
  ImageDevice(ImageDeviceBase::Native handle, std::string path, std::uint32_t sector_size, bool removable);

  // Refused for a sector size no disk has.
  static Outcome check_sector_size(std::uint32_t sector_size);

  // The file's size in bytes, or why the system cannot tell.
  Result<std::uint64_t> file_size();
  // The image's size in whole sectors, asked of the system once: like a
  // disk's, it stays as it was when first seen.
  Result<std::uint64_t> disk_bytes();
  // Whether [position, position + length) lies on the disk; false too when
  // its size cannot be told.
  bool within_disk(std::uint64_t position, std::uint64_t length);
  // Makes the range read as zeros without writing them (a hole); a range
  // that is a hole already is left as it is.
  bool punch_hole(std::uint64_t position, std::uint64_t length);
#ifndef _WIN32
  // Whether the range holds no data of the file.
  bool reads_as_hole(std::uint64_t position, std::uint64_t length);
#endif

  std::uint32_t sector_size_;
  bool removable_;
  std::uint64_t disk_bytes_ = 0;
  bool disk_bytes_known_ = false;
  // A range of the file last seen holding no data; a write keeps only the
  // part of it past the bytes written.
  struct Hole {
    std::uint64_t from = 0, to = 0;
  } known_hole_;
  // Narrows the known hole once [position, position + length) holds data.
  void note_data(std::uint64_t position, std::uint64_t length);
};

}  // namespace kelvorn
