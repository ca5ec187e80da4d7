// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/content/test_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/system_tools.h"

namespace kelvorn::test {
namespace {

namespace fs = std::filesystem;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each byte is the seed plus i * 7 mod 251, cut to a char: i = 35 adds 245, i = 36 adds 252 mod
// 251 = 1. The run repeats after 251 bytes, which divides neither 512 nor 4096, so neighbouring
// sectors or blocks differ and a misplaced one shows up.
std::string pattern(std::size_t size, char seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + i * 7 % 251);
  return text;
}

// Data at these offsets of a file that is otherwise a hole.
void write_sparse(const std::string& path, std::uint64_t size, const std::vector<std::uint64_t>& offsets) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  for (std::uint64_t offset : offsets) {
    // The offset picks the seed, so runs of one file differ: 0 gives 0 and 10 MiB gives 10485760
    // mod 97 = 60.
    const std::string data = pattern(8192, static_cast<char>(offset % 97));
    // Offsets must lie below `size`, as the unsigned subtraction would wrap otherwise. A run near
    // the end is cut short: kLargeFileBytes - 100 leaves 100 of the 8192 bytes.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), size - offset));
    (void)!::pwrite(fd, data.data(), n, static_cast<off_t>(offset));
  }
  (void)!::ftruncate(fd, static_cast<off_t>(size));
  ::close(fd);
}

// Acts on a symbolic link itself; following it would overwrite the time already given to
// README.TXT.
void set_times(const std::string& path, std::int64_t atime, std::int64_t mtime) {
  const timespec times[2] = {{static_cast<time_t>(atime), 0}, {static_cast<time_t>(mtime), 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

DiskGeometryEx image_geometry() {
  DiskGeometryEx g{};
  g.Geometry.BytesPerSector = 512;
  g.Geometry.SectorsPerTrack = 63;
  // One cylinder is thus 255 * 63 = 16065 sectors, or 8225280 bytes.
  g.Geometry.TracksPerCylinder = 255;
  g.Geometry.MediaType = RemovableMedia;
  return g;
}

// The order matters: contents first, then modes and owners, and times at the end, since writing a
// file or adding an entry resets times.
void make_test_tree(const std::string& root, bool large) {
  const std::string r = root + "/";
  fs::create_directories(r + "deep/a/b/c/d/e/f/g/h");
  write_file(r + "deep/a/b/c/d/e/f/g/h/bottom.txt", "at the bottom\n");
  fs::create_directories(r + "A folder with a long name");
  write_file(r + "A folder with a long name/A rather long file name with spaces.text", pattern(1000, 'a'));
  write_file(r + "README.TXT", "short name\n");
  write_file(r + "case.txt", "lower\n");
  write_file(r + "Mixed.Case.Txt", "mixed\n");
  write_file(r + "Grüße-日本.txt", "utf-8\n");
  write_file(r + "empty", "");
  write_file(r + "one", "1");
  // One byte below, exactly at and one byte above 4096, to catch rounding errors in block counts.
  for (std::size_t size : {4095u, 4096u, 4097u}) write_file(r + "block" + std::to_string(size), pattern(size, 'b'));
  write_sparse(r + "sparse.img", 20u << 20, {0, 10u << 20});
  write_file(r + "whole.bin", pattern((3u << 20) + 1, 'w'));  // long enough for a transfer of its own
  if (large) write_sparse(r + "large.bin", kLargeFileBytes, {0, kLargeFileBytes / 2, kLargeFileBytes - 100});
  ::symlink("README.TXT", (r + "link").c_str());
  ::symlink(std::string(120, 'x').c_str(), (r + "long-link").c_str());
  write_file(r + "hard1", "linked\n");
  ::link((r + "hard1").c_str(), (r + "hard2").c_str());
  ::mkfifo((r + "fifo").c_str(), 0640);
  fs::create_directories(r + "modes/sticky");
  fs::create_directories(r + "modes/private");
  for (const auto& [name, mode] : std::vector<std::pair<std::string, mode_t>>{
           {"script", 0755}, {"secret", 0600}, {"readonly", 0444}, {"setuid", 04755}, {"setgid", 02750}}) {
    // Written before its mode is set: 0444 would keep a user other than root from opening it for
    // writing, and a mode set by chmod does not depend on the umask.
    write_file(r + "modes/" + name, name + "\n");
    ::chmod((r + "modes/" + name).c_str(), mode);
  }
  ::chmod((r + "modes/sticky").c_str(), 01777);
  ::chmod((r + "modes/private").c_str(), 0700);
  // Only root may give files away. The setuid and setgid files keep their owner, as a change of
  // owner can clear those bits.
  if (is_root()) {
    ::lchown((r + "modes/script").c_str(), 1000, 1000);
    ::lchown((r + "modes/secret").c_str(), 123, 456);
    ::lchown((r + "link").c_str(), 1000, 100);
  }
  // 2208988800 is above 2147483647, the last second a signed 32-bit time can hold. The time of
  // hard1 also shows on hard2, which shares its inode.
  const std::vector<std::pair<std::string, std::int64_t>> times = {
      {"one", 157766400},           // 1975: before FAT's first year
      {"README.TXT", 978307200},    // 2001
      {"hard1", 1700000000},        // 2023
      {"block4097", 2208988800},    // 2040
      {"link", 1000000000},         // a link's own time
  };
  for (const auto& [name, t] : times) set_times(r + name, t, t);
  // Folders last: adding entries changed their times.
  set_times(r + "deep/a", 1234567890, 1234567890);
  set_times(r + "modes", 1300000000, 1300000000);
}

std::vector<std::string> tree_paths(const std::string& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    paths.push_back(fs::relative(entry.path(), root).string());
  }
  // Directory iteration has no fixed order. Sorting by bytes puts capitals first: README.TXT comes
  // before block4095.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> tree_differences(const std::string& a, const std::string& b,
                                          const std::vector<std::vector<std::string>>& allowed) {
  // Compares names, contents and link targets; modes, owners and times need checks of their own.
  const CommandResult diff = run_command({"diff", "-r", "--no-dereference", a, b});
  std::vector<std::string> lines;
  std::istringstream in(diff.output);
  for (std::string line; std::getline(in, line);) {
    // One rule is enough to drop a line, but all of its texts must occur in it. An empty rule
    // would match every line, while an empty `allowed` drops none.
    const bool ok = std::any_of(allowed.begin(), allowed.end(), [&](const std::vector<std::string>& texts) {
      return std::all_of(texts.begin(), texts.end(), [&](const std::string& t) { return line.find(t) != std::string::npos; });
    });
    if (!ok) lines.push_back(line);
  }
  return lines;
}

}  // namespace kelvorn::test
