// SPDX-License-Identifier: GPL-3.0-or-later
// A file's bytes onto the disk past the system's cache: O_DIRECT writes of a
// few MiB from aligned buffers, so that a large copy neither fills the page
// cache nor waits behind its write-back. One buffer is written on a helper
// thread while the next is read from the file, in reads of the buffer's size
// (the file is never mapped: a source that fails or stops answering ends the
// copy with its reason instead of stalling it in a page fault). Where the
// disk or the range takes no O_DIRECT the same buffers are written the usual way.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <future>
#include <system_error>

#include "os/linux/fd_device.h"
#include "content/source_file.h"

namespace kelvorn {

namespace {

constexpr std::size_t kHalf = 8u << 20;     // one buffer; a transfer writes at most this much
constexpr std::uint64_t kDirectUnit = 512;  // the smallest sector; larger ones are refused with EINVAL

// How a buffer's write ended: errno (0 when all was written) and where.
struct Put {
  int error = 0;
  std::uint64_t at = 0;
};

// Writes all of `bytes`; turns O_DIRECT off (and goes on) where it is refused.
Put put_all(int fd, const std::uint8_t* bytes, std::size_t length, std::uint64_t position, bool* direct) {
  for (std::size_t written = 0; written < length;) {
    const ssize_t n = pwrite(fd, bytes + written, length - written, static_cast<off_t>(position + written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EINVAL && *direct) {
      *direct = !set_direct_io(fd, false);
      if (!*direct) continue;
    }
    if (n <= 0) return {n == 0 ? ENOSPC : errno, position + written};
    written += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Outcome FdDevice::write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data,
                             std::uint64_t length, std::uint64_t position) {
  if (position % kDirectUnit != 0 || length % kDirectUnit != 0 || length < kDirectUnit) {
    return DiskDevice::write_from(source, source_offset, data, length, position);
  }
  if (!copy_buffers_) {
    void* raw = nullptr;
    if (posix_memalign(&raw, kDirectAlignment, 2 * kHalf) != 0) {
      return DiskDevice::write_from(source, source_offset, data, length, position);
    }
    copy_buffers_.reset(static_cast<std::uint8_t*>(raw), [](std::uint8_t* p) { std::free(p); });
  }
  bool direct = set_direct_io(fd_, true);
  std::future<Put> pending;
  Put put;
  Outcome source_failure;
  for (std::uint64_t done = 0, k = 0; done < length; ++k) {
    std::uint8_t* buffer = copy_buffers_.get() + (k % 2) * kHalf;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kHalf));
    source_failure = fill_from_source(source, source_offset, data, done, buffer, n);
    if (pending.valid()) put = pending.get();
    if (source_failure || put.error != 0) break;
    const std::uint64_t at = position + done;
    try {
      pending = std::async(std::launch::async, [this, buffer, n, at, &direct] { return put_all(fd_, buffer, n, at, &direct); });
    } catch (const std::system_error&) {
      put = put_all(fd_, buffer, n, at, &direct);
      if (put.error != 0) break;
    }
    done += n;
  }
  if (pending.valid()) put = pending.get();
  if (direct) set_direct_io(fd_, false);
  if (source_failure) return source_failure;
  if (put.error == 0) return {};
  errno = put.error;
  return failed("write at byte " + std::to_string(put.at));
}

}  // namespace kelvorn
