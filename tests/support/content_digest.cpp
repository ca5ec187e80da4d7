// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/content_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tests/support/byte_digest.h"

namespace kelvorn::test {

// Hashes a file's or device's non-zero 4 KiB blocks together with their offsets and returns the
// hash as 16 hex digits, a slash and the size from fstat. One loop serves both kinds of input: a
// regular file is walked from data extent to data extent, anything else in steps of the 1 MiB
// buffer.
std::string content_digest(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "unreadable";
  struct stat st {};
  fstat(fd, &st);
  // FNV-1a over the offset and bytes of every 4 KiB block that is not all
  // zeros: the same for the same bytes however the file system keeps them.
  std::uint64_t hash = kDigestSeed;
  auto mix = [&](const void* data, std::size_t length) { hash = fnv1a(data, length, hash); };
  constexpr off_t kBlock = 4096;
  std::vector<char> buffer(1 << 20);
  off_t at = 0;
  for (;;) {
    // At the end of a regular file SEEK_DATA finds no more data and fails, which ends the loop.
    off_t data = S_ISREG(st.st_mode) ? lseek(fd, at, SEEK_DATA) : at;
    if (data < 0) break;
    // Rounds down so blocks start at multiples of 4096 wherever the file system says data begins:
    // 5120 becomes 4096.
    data -= data % kBlock;
    off_t hole = S_ISREG(st.st_mode) ? lseek(fd, data, SEEK_HOLE) : data + static_cast<off_t>(buffer.size());
    ssize_t n = 0;
    for (at = data; at < hole; at += n) {
      n = pread(fd, buffer.data(), std::min<off_t>(hole - at, static_cast<off_t>(buffer.size())), at);
      if (n <= 0) break;
      for (ssize_t block = 0; block < n; block += kBlock) {
        std::size_t length = std::min<std::size_t>(kBlock, static_cast<std::size_t>(n - block));
        const char* bytes = buffer.data() + block;
        if (std::all_of(bytes, bytes + length, [](char c) { return c == 0; })) continue;
        off_t offset = at + block;
        // With the offset mixed in, the same block moved elsewhere changes the digest.
        mix(&offset, sizeof offset);
        mix(bytes, length);
      }
    }
    // A device has no extents to run out of, so a read of 0 bytes at its end stops the outer loop
    // too.
    if (n <= 0) break;
  }
  close(fd);
  char text[64];
  std::snprintf(text, sizeof text, "%016llx/%lld", static_cast<unsigned long long>(hash),
                static_cast<long long>(st.st_size));
  return text;
}

}  // namespace kelvorn::test
