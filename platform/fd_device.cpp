/*
 * Moves bytes between a caller's buffer and an open descriptor with pread and pwrite at position_,
 * which seek sets and transfers advance. Both loops carry on after a partial transfer or an EINTR,
 * and *moved and position_ grow together, so they stay in step even when a later call fails.
 */
#include "platform/fd_device.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

namespace kelvorn {

FdDevice::~FdDevice() { ::close(fd_); }

bool FdDevice::seek(std::uint64_t position) {
  // off_t is signed: a larger position would no longer fit the casts in the transfers below.
  if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  position_ = position;
  return true;
}

bool FdDevice::read(void* buffer, std::size_t length, std::size_t* moved) {
  *moved = 0;
  auto out = static_cast<char*>(buffer);
  while (*moved < length) {
    ssize_t n = pread(fd_, out + *moved, length - *moved, static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // the end of the device: a short transfer
    *moved += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool FdDevice::write_at_position(const void* buffer, std::size_t length, std::size_t* moved,
                                 bool end_is_short) {
  *moved = 0;
  auto in = static_cast<const char*>(buffer);
  while (*moved < length) {
    ssize_t n = pwrite(fd_, in + *moved, length - *moved, static_cast<off_t>(position_));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno == ENOSPC)) {
      // The caller then sees the end only as *moved below length, since the result is still true.
      if (end_is_short) break;
      return false;
    }
    if (n < 0) return false;
    *moved += static_cast<std::size_t>(n);
    position_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace kelvorn
