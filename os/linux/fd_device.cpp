// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/fd_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/printable.h"

namespace kelvorn {

std::string file_kind_name(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  return "a special file";
}

Result<int> open_disk_file(const std::string& path, bool for_writing, DiskFileKind kind, struct stat* st) {
  auto refuse = [&](const std::string& reason) { return system_failure(printable(path) + ": " + reason); };
  // O_NONBLOCK: opening a FIFO waits for its other end otherwise.
  int fd = ::open(path.c_str(), (for_writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return refuse(std::strerror(errno));
  // The status is taken from the open descriptor, not from the path, so the file checked is the
  // file used even if the path is replaced meanwhile.
  bool wanted = fstat(fd, st) == 0 && (kind == DiskFileKind::Regular ? S_ISREG(st->st_mode) : S_ISBLK(st->st_mode));
  // A file of the wrong kind gets -1 here as well, so the one branch below closes the descriptor
  // for every refusal.
  int flags = wanted ? fcntl(fd, F_GETFL) : -1;
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return refuse(wanted ? std::strerror(errno)
                         : "is " + file_kind_name(st->st_mode) + ", not " +
                               (kind == DiskFileKind::Regular ? "a disk image file" : "a block device"));
  }
  return fd;
}

bool set_direct_io(int fd, bool on) {
  // F_SETFL replaces the status flags as a whole, so the current ones are read first and only
  // O_DIRECT is altered.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return fcntl(fd, F_SETFL, on ? (flags | O_DIRECT) : (flags & ~O_DIRECT)) == 0;
}

FdDevice::~FdDevice() { close_descriptor(); }

// Setting fd_ to -1 makes a second call harmless: the destructor calls this again after an early
// close, when the number may already belong to another file.
void FdDevice::close_descriptor() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Reads errno at the time of the call, so nothing that may change it can come between the failed
// request and this.
Failure FdDevice::failed(const std::string& what) const { return failed(what, std::strerror(errno)); }

Failure FdDevice::failed(const std::string& what, const std::string& reason) const {
  return system_failure(what + " of " + printable(path_) + ": " + reason);
}

Outcome lock_disk_file(int fd, const std::string& path) {
  int result;
  do {
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK. The lock belongs to the open file,
    // not the process, so a second open of the same disk in this program is refused too.
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return {};
  return system_failure(errno == EWOULDBLOCK ? printable(path) + ": " + kDiskInUseReason
                                             : printable(path) + ": can't lock the disk: " + std::strerror(errno));
}

Outcome FdDevice::lock_exclusive() { return lock_disk_file(fd_, path_); }

void FdDevice::unlock() { flock(fd_, LOCK_UN); }

// Only records the position, without a system call. A position past the end of the disk is
// accepted here and shows up at the transfer; a refused one leaves the old position in place.
Outcome FdDevice::seek(std::uint64_t position) {
  // The transfers cast the position to the signed off_t, where a larger value would turn negative.
  if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return failed("seek to byte " + std::to_string(position), "beyond the largest file offset");
  }
  position_ = position;
  return {};
}

Result<Moved> FdDevice::read(void* buffer, std::size_t length) {
  Moved moved;
  auto out = static_cast<char*>(buffer);
  while (moved.bytes < length) {
    // One call may deliver less than asked. If 4096 of 8192 bytes arrive, the next call reads the
    // other 4096 into the buffer's second half, from a position 4096 further on.
    ssize_t n = pread(fd_, out + moved.bytes, length - moved.bytes, static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    // The position has already moved past the parts that did arrive, so the message names the
    // first byte that could not be read.
    if (n < 0) return failed("read at byte " + std::to_string(position_));
    if (n == 0) break;  // the end of the device: a short transfer
    moved.bytes += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
  return moved;
}

Result<Moved> FdDevice::write_at_position(const void* buffer, std::size_t length, bool end_is_short) {
  Moved moved;
  auto in = static_cast<const char*>(buffer);
  while (moved.bytes < length) {
    ssize_t n = pwrite(fd_, in + moved.bytes, length - moved.bytes, static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    // The two ways the system says that no more fits are handled alike, ahead of the general error
    // check below, which would fail the transfer whatever end_is_short says.
    if (n == 0 || (n < 0 && errno == ENOSPC)) {
      // A write of nothing sets no errno, and failed() takes its reason from there.
      if (n == 0) errno = ENOSPC;
      Failure full = failed("write at byte " + std::to_string(position_));
      if (!end_is_short) return full;
      // The caller gets a success with fewer bytes than asked for, and the reason beside the
      // count.
      moved.stopped = full.reason;
      break;
    }
    if (n < 0) return failed("write at byte " + std::to_string(position_));
    moved.bytes += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
  return moved;
}

}  // namespace kelvorn
