// SPDX-License-Identifier: GPL-3.0-or-later
// A file's bytes onto a disk the plain way: read into a buffer, written.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/disk_device.h"
#include "content/source_file.h"

namespace kelvorn {

namespace {
// write_from seeks once, then moves `length` bytes in chunks of at most 4 MiB, each loaded by
// fill_from_source. The first `data` bytes come from the source and the rest are zeros. An error
// ends the copy with the earlier chunks already written.
constexpr std::size_t kCopyBuffer = 4u << 20;
}  // namespace

Outcome fill_from_source(SourceFile& source, std::uint64_t source_offset, std::uint64_t data, std::uint64_t done,
                         std::uint8_t* buffer, std::size_t length) {
  // With 5 MiB of data, the second 4 MiB chunk reads 1 MiB and zeroes 3. The comparison keeps data
  // - done from wrapping below zero.
  const std::size_t read = data > done ? static_cast<std::size_t>(std::min<std::uint64_t>(length, data - done)) : 0;
  std::string message;
  if (read > 0 && !source.read_at(source_offset + done, buffer, read, &message)) return Failure(message);
  // The buffer is reused, so without this the previous chunk's bytes would reach the disk as
  // padding.
  std::memset(buffer + read, 0, length - read);
  return {};
}

Outcome DiskDevice::write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data,
                               std::uint64_t length, std::uint64_t position) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyBuffer)));
  KELVORN_TRY(seek(position));
  for (std::uint64_t done = 0; done < length;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, buffer.size()));
    KELVORN_TRY(fill_from_source(source, source_offset, data, done, buffer.data(), n));
    const Result<Moved> moved = write(buffer.data(), n);
    KELVORN_TRY(moved);
    // A short write is a failure and is not resumed.
    if (moved->bytes != n) return system_failure(moved->stopped);
    done += n;
  }
  return {};
}

}  // namespace kelvorn
