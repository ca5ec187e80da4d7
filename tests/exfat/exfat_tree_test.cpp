// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of today's files written into exFAT: a 4.5 GiB sparse file, a file
// whose end is a hole, a 250-character name, UTF-8 and emoji names, deep
// folders, 500 small files, a read-only file and a symbolic link (left out).
// Judged by fsck.exfat, listed by sleuthkit, and read back through
// mount.exfat-fuse and the kernel's driver, compared byte for byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "exfat/exfat_content.h"
#include "platform/source_tree.h"
#include "tests/exfat/exfat_test_volume.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

using test::GiB;
using test::KiB;
using test::MiB;
using test::run_command;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A sparse file of `size` bytes with `piece` bytes of data at each offset.
void write_sparse(const std::string& path, std::uint64_t size, const std::vector<std::uint64_t>& offsets,
                  std::size_t piece) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  for (std::uint64_t offset : offsets) {
    std::string data(piece, '\0');
    for (std::size_t i = 0; i < piece; ++i) data[i] = static_cast<char>((offset + i) * 131 % 251);
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(piece));
  }
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

class ExfatTree : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string& r = source_.path();
    ASSERT_NO_FATAL_FAILURE(write_sparse(r + "/big.bin", 4608 * MiB, {0, 2 * GiB + 12345, 4608 * MiB - 100}, 100));
    ASSERT_NO_FATAL_FAILURE(write_sparse(r + "/tail hole.bin", 100 * MiB, {0}, 10000));
    write_file(r + "/" + std::string(246, 'n') + ".txt", "a long name\n");
    write_file(r + "/Grüße aus Köln.txt", "UTF-8\n");
    write_file(r + "/日本語のファイル", "CJK\n");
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
    for (int i = 0; i < 500; ++i) write_file(r + "/many/file " + std::to_string(i) + ".txt", std::to_string(i * i));
    std::filesystem::create_directory(r + "/empty folder");
    std::filesystem::create_symlink("big.bin", r + "/link");
    std::string why;
    ASSERT_TRUE(scan_source_tree(r, {}, &tree_, &why)) << why;
  }

  // `diff -r` of the source and a mount of the volume: nothing but the link.
  void expect_same_tree(const std::string& mount_point) {
    const test::CommandResult diff = run_command({"diff", "-r", "--no-dereference", source_.path(), mount_point});
    std::string lines = diff.output;
    const std::string link_line = "Only in " + source_.path() + ": link\n";
    if (const std::size_t at = lines.find(link_line); at != std::string::npos) lines.erase(at, link_line.size());
    EXPECT_EQ(lines, "");
  }

  test::TempDir source_{"exfat-tree"};
  SourceTree tree_;
  // 8 GiB at sector 63: the FAT and the heap are still on 1 MiB disk boundaries.
  test::ExfatTestVolume volume_{{63 * 512, 8 * GiB, 512}, "exfat-tree"};
};

TEST_F(ExfatTree, IsCleanAndListed) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"fsck.exfat", "fls"}));
  Outcome failed = volume_.format("TREE", &tree_);
  ASSERT_FALSE(failed) << failed->message();
  EXPECT_TRUE(test::fsck_clean(volume_.partition()));

  const test::CommandResult listing = run_command({"fls", "-r", "-p", "-f", "exfat", volume_.partition()});
  ASSERT_EQ(listing.exit_code, 0) << listing.output;
  std::size_t listed = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(source_.path())) {
    const std::string relative = item.path().lexically_relative(source_.path()).string();
    if (item.is_symlink()) {
      EXPECT_EQ(listing.output.find(":\t" + relative + "\n"), std::string::npos) << relative << " is left out";
      continue;
    }
    ++listed;
    EXPECT_NE(listing.output.find(":\t" + relative + "\n"), std::string::npos) << relative << "\n" << listing.output;
  }
  EXPECT_EQ(listed, 500u + 20 + 11);
}

TEST_F(ExfatTree, ReadsBackThroughFuse) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices({"mount.exfat-fuse", "diff"}));
  Outcome failed = volume_.format("TREE", &tree_);
  ASSERT_FALSE(failed) << failed->message();
  test::LoopDevice loop(volume_.partition());
  ASSERT_FALSE(loop.device().empty());
  test::TempDir mount_point("exfat-fuse");
  const test::CommandResult mount = run_command({"mount.exfat-fuse", "-o", "ro", loop.device(), mount_point.path()});
  ASSERT_EQ(mount.exit_code, 0) << mount.output;
  expect_same_tree(mount_point.path());
  EXPECT_EQ(run_command({"umount", mount_point.path()}).exit_code, 0);
}

TEST_F(ExfatTree, ReadsBackThroughTheKernel) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices({"diff"}));
  Outcome failed = volume_.format("TREE", &tree_);
  ASSERT_FALSE(failed) << failed->message();
  test::LoopDevice loop(volume_.partition());
  ASSERT_FALSE(loop.device().empty());
  test::TempDir mount_point("exfat-kernel");
  const test::CommandResult mount = run_command({"mount", "-t", "exfat", "-o", "ro", loop.device(), mount_point.path()});
  if (mount.exit_code != 0) GTEST_SKIP() << "the kernel mounts no exfat here: " << mount.output;
  expect_same_tree(mount_point.path());
  EXPECT_EQ(run_command({"umount", mount_point.path()}).exit_code, 0);
}

}  // namespace
}  // namespace kelvorn
