// SPDX-License-Identifier: GPL-3.0-or-later
// Reading what a block device really holds: O_DIRECT on the open descriptor,
// or the kernel's buffers dropped first where the device takes no O_DIRECT.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>

#include "os/linux/block_device.h"

namespace kelvorn {

namespace {

struct FreeAligned {
  void operator()(void* p) const { std::free(p); }
};

// Reads [first, first + length) with pread, retrying interrupted calls; the
// errno of a failure stays set, a short read sets EIO.
bool pread_all(int fd, void* buffer, std::size_t length, std::uint64_t first) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, length - done, static_cast<off_t>(first + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

Outcome BlockDevice::read_uncached(std::uint64_t position, void* buffer, std::size_t length) {
  const std::string what = "uncached read at byte " + std::to_string(position);
  int sector = 512;
  if (ioctl(fd(), BLKSSZGET, &sector) != 0 || sector <= 0) sector = 512;
  const std::uint64_t unit = static_cast<std::uint64_t>(sector);
  const std::uint64_t first = position / unit * unit;
  const std::uint64_t end = (position + length + unit - 1) / unit * unit;
  const std::size_t span = static_cast<std::size_t>(end - first);
  // A buffer on a page boundary and whole sectors are read into directly.
  const bool direct_into = reinterpret_cast<std::uintptr_t>(buffer) % kDirectAlignment == 0 && first == position &&
                           span == length;
  void* raw = direct_into ? buffer : nullptr;
  if (!direct_into && posix_memalign(&raw, kDirectAlignment, span) != 0) return failed(what, "out of memory");
  std::unique_ptr<void, FreeAligned> aligned(direct_into ? nullptr : raw);

  bool read_ok;
  if (set_direct_io(fd(), true)) {
    read_ok = pread_all(fd(), raw, span, first);
    const int saved = errno;
    set_direct_io(fd(), false);
    errno = saved;
  } else {
    // No O_DIRECT here: what the kernel holds of the disk is written out and
    // dropped, so the read comes from the medium.
    if (fsync(fd()) != 0 || ioctl(fd(), BLKFLSBUF, 0) != 0) return failed(what);
    read_ok = pread_all(fd(), raw, span, first);
  }
  if (!read_ok) return failed(what);
  if (!direct_into) std::memcpy(buffer, static_cast<char*>(raw) + (position - first), length);
  return {};
}

}  // namespace kelvorn
