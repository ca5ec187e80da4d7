#include "tests/fat32/fat_test_disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kelvorn::test {

ServedDisk::ServedDisk(DiskDevice& device, FaultScript& script)
    : provider_([&device, &script](int, bool) { return std::make_unique<FaultDevice>(device, script); }) {}

namespace {

bool copy_extent(int in, int out, std::uint64_t from, std::uint64_t to, std::uint64_t base) {
  std::vector<char> buffer(1 << 20);
  while (from < to) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - from));
    const ssize_t got = pread(in, buffer.data(), want, static_cast<off_t>(from));
    if (got <= 0) return false;
    if (pwrite(out, buffer.data(), static_cast<std::size_t>(got), static_cast<off_t>(from - base)) != got) {
      return false;
    }
    from += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

bool extract_sparse_range(const std::string& source, std::uint64_t offset, std::uint64_t length,
                          const std::string& target) {
  const int in = open(source.c_str(), O_RDONLY);
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  bool ok = in >= 0 && out >= 0 && ftruncate(out, static_cast<off_t>(length)) == 0;
  const std::uint64_t end = offset + length;
  for (std::uint64_t at = offset; ok && at < end;) {
    const off_t data = lseek(in, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0) {
      ok = errno == ENXIO;  // nothing but holes up to the end of the file
      break;
    }
    if (static_cast<std::uint64_t>(data) >= end) break;
    off_t hole = lseek(in, data, SEEK_HOLE);
    if (hole < 0) hole = static_cast<off_t>(end);
    const std::uint64_t stop = std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), end);
    ok = copy_extent(in, out, static_cast<std::uint64_t>(data), stop, offset);
    at = stop;
  }
  if (in >= 0) close(in);
  if (out >= 0) ok = close(out) == 0 && ok;
  return ok;
}

}  // namespace kelvorn::test
