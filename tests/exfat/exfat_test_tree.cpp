// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/exfat/exfat_test_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/exfat/exfat_test_volume.h"

namespace kelvorn::test {

namespace {

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A sparse file of `size` bytes with `piece` bytes of data at each offset.
void write_sparse(const std::string& path, std::uint64_t size, const std::vector<std::uint64_t>& offsets,
                  std::size_t piece) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A failed assertion returns from this helper alone, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop too.
  ASSERT_GE(fd, 0);
  for (std::uint64_t offset : offsets) {
    std::string data(piece, '\0');
    // Bytes follow from their place in the file (offset 1 gives 131, offset 2 gives 262 % 251 =
    // 11), so most misplaced data shows up in a comparison.
    for (std::size_t i = 0; i < piece; ++i) data[i] = static_cast<char>((offset + i) * 131 % 251);
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(piece));
  }
  // Extends the file past its last piece as a hole: "tail hole.bin" has 10000 bytes of data, then
  // nothing up to 100 MiB.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

}  // namespace

void make_exfat_tree(const std::string& r) {
  // 4.5 GiB needs more than 32 bits for its size; the last piece ends exactly at the end of the
  // file.
  ASSERT_NO_FATAL_FAILURE(write_sparse(r + "/big.bin", 4608 * MiB, {0, 2 * GiB + 12345, 4608 * MiB - 100}, 100));
  ASSERT_NO_FATAL_FAILURE(write_sparse(r + "/tail hole.bin", 100 * MiB, {0}, 10000));
  // 250 characters, near exFAT's limit of 255.
  write_file(r + "/" + std::string(246, 'n') + ".txt", "a long name\n");
  write_file(r + "/Grüße aus Köln.txt", "UTF-8\n");
  write_file(r + "/日本語のファイル", "CJK\n");
  // The emoji takes two UTF-16 units, a surrogate pair.
  write_file(r + "/party 🎉.txt", "past U+FFFF\n");
  write_file(r + "/empty", "");
  write_file(r + "/read-only.txt", "keep\n");
  ::chmod((r + "/read-only.txt").c_str(), 0444);
  std::string deep = r;
  for (int level = 1; level <= 20; ++level) {
    deep += "/level " + std::to_string(level);
    std::filesystem::create_directory(deep);
  }
  write_file(deep + "/bottom.txt", "deep\n");
  std::filesystem::create_directory(r + "/many");
  // Each file needs at least three 32-byte entries, 48000 bytes in all, so the directory outgrows
  // a 4 KiB cluster.
  for (int i = 0; i < 500; ++i) write_file(r + "/many/file " + std::to_string(i) + ".txt", std::to_string(i * i));
  std::filesystem::create_directory(r + "/empty folder");
  std::filesystem::create_symlink("big.bin", r + "/link");
}

// An empty result means no differences in names or contents; the symlink's absence from the mount
// is expected, as exFAT has none, so its line is dropped.
std::string exfat_tree_differences(const std::string& root, const std::string& mount_point) {
  std::string lines = run_command({"diff", "-r", "--no-dereference", root, mount_point}).output;
  const std::string link_line = "Only in " + root + ": link\n";
  if (const std::size_t at = lines.find(link_line); at != std::string::npos) lines.erase(at, link_line.size());
  return lines;
}

}  // namespace kelvorn::test
