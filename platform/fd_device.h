// What a block device and an image file have in common as disks: an open file
// descriptor, closed with the object, and transfers positioned at a tracked
// 64-bit position (pread/pwrite, interrupted calls retried), so a handle never
// depends on the file offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/disk_device.h"

namespace kelvorn {

class FdDevice : public DiskDevice {
 public:
  using Native = int;  // what a derived device is opened with
  ~FdDevice() override;
  FdDevice(const FdDevice&) = delete;
  FdDevice& operator=(const FdDevice&) = delete;

  bool seek(std::uint64_t position) override;
  // Reads until `length` bytes or the end of the device (a short transfer).
  bool read(void* buffer, std::size_t length, std::size_t* moved) override;

 protected:
  explicit FdDevice(int fd) : fd_(fd) {}

  // Writes `length` bytes at the position. Where the system writes no more (a
  // write of nothing, or ENOSPC) the transfer ends short when `end_is_short`
  // and fails otherwise; any other error fails.
  bool write_at_position(const void* buffer, std::size_t length, std::size_t* moved, bool end_is_short);

  int fd() const { return fd_; }
  std::uint64_t position() const { return position_; }

 private:
  int fd_;
  std::uint64_t position_ = 0;
};

}  // namespace kelvorn
