// SPDX-License-Identifier: GPL-3.0-or-later
// What a block device and an image file have in common as disks: an open file
// descriptor, closed with the object, and transfers positioned at a tracked
// 64-bit position (pread/pwrite, interrupted calls retried), so a handle never
// depends on the file offset.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/disk_device.h"

namespace kelvorn {

// What a disk file must be: a regular file (an image) or a block device.
enum class DiskFileKind { Regular, Block };

// Opens `path` as a disk file of the given kind without ever blocking (a FIFO,
// a socket or a terminal in its place is refused, not waited on). The
// descriptor is in blocking mode again when returned; refused otherwise, with
// the path and the reason. *st receives the file's status.
Result<int> open_disk_file(const std::string& path, bool for_writing, DiskFileKind kind, struct stat* st);

// "a FIFO", "a directory", ... for a file's type, as messages name it.
std::string file_kind_name(mode_t mode);

// What a transfer past the system's cache (O_DIRECT) needs of its memory:
// covers every logical sector size up to a page.
constexpr std::size_t kDirectAlignment = 4096;

// Turns the descriptor's O_DIRECT flag on or off; false when the system
// refuses it (errno says why).
bool set_direct_io(int fd, bool on);

// flock(LOCK_EX | LOCK_NB) on `fd`, an open descriptor of the disk file at
// `path`: the lock of the Linux disk tools, which udev honours. Released when
// that descriptor closes. Refused with kDiskInUseReason where another
// descriptor holds it.
Outcome lock_disk_file(int fd, const std::string& path);

class FdDevice : public DiskDevice {
 public:
  using Native = int;  // what a derived device is opened with
  ~FdDevice() override;
  FdDevice(const FdDevice&) = delete;
  FdDevice& operator=(const FdDevice&) = delete;

  Outcome seek(std::uint64_t position) override;
  // Reads until `length` bytes or the end of the device (a short transfer).
  Result<Moved> read(void* buffer, std::size_t length) override;
  // Past the system's cache (O_DIRECT) where the disk and the range allow it.
  Outcome write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data, std::uint64_t length,
                     std::uint64_t position) override;
  // lock_disk_file() on the open file.
  Outcome lock_exclusive() override;
  // Lets go of the lock taken above (the descriptor stays open).
  void unlock();
  std::string identity() const override { return path_; }

  const std::string& path() const { return path_; }

 protected:
  FdDevice(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  // Writes `length` bytes at the position. Where the system writes no more (a
  // write of nothing, or ENOSPC) the transfer ends short when `end_is_short`
  // and fails otherwise; any other error fails.
  Result<Moved> write_at_position(const void* buffer, std::size_t length, bool end_is_short);

  // A failed request of this disk ("write at byte 4096 of /tmp/x.img"), with errno's reason.
  Failure failed(const std::string& what) const;
  // The same with the reason given.
  Failure failed(const std::string& what, const std::string& reason) const;

  int fd() const { return fd_; }
  // Closes the descriptor ahead of the object (after the last transfer).
  void close_descriptor();
  std::uint64_t position() const { return position_; }

 private:
  int fd_;
  std::string path_;
  std::uint64_t position_ = 0;
  std::shared_ptr<std::uint8_t> copy_buffers_;  // write_from's two aligned buffers, made at the first copy
};

}  // namespace kelvorn
