// SPDX-License-Identifier: GPL-3.0-or-later
// What a physical disk and an image file have in common as disks on Windows:
// an open HANDLE, closed with the object, and transfers positioned at a
// tracked 64-bit position (ReadFile/WriteFile with the offset in an
// OVERLAPPED), so a handle never depends on the file pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/disk_control.h"
#include "base/disk_device.h"

namespace kelvorn {

class HandleDevice : public DiskDevice {
 public:
  using Native = NativeHandle;

  ~HandleDevice() override;
  HandleDevice(const HandleDevice&) = delete;
  HandleDevice& operator=(const HandleDevice&) = delete;

  Outcome seek(std::uint64_t position) override;
  // Reads until `length` bytes or the end of the device (a short transfer).
  Result<Moved> read(void* buffer, std::size_t length) override;

  const std::string& path() const { return path_; }
  std::string identity() const override { return path_; }

 protected:
  HandleDevice(NativeHandle handle, std::string path) : handle_(handle), path_(std::move(path)) {}

  // Writes `length` bytes at the position. Where the system writes no more (a
  // write of nothing, or a full disk) the transfer ends short when
  // `end_is_short` and fails otherwise; any other error fails.
  Result<Moved> write_at_position(const void* buffer, std::size_t length, bool end_is_short);

  NativeHandle handle() const { return handle_; }
  std::uint64_t position() const { return position_; }

 private:
  NativeHandle handle_;
  std::string path_;
  std::uint64_t position_ = 0;
};

}  // namespace kelvorn
