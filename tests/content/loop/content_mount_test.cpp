// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel reads the files of a filled ext2 partition as they were in the
// folder: content, modes, owners, link counts, device numbers and times.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "tests/cli/image_checks.h"
#include "tests/content/test_tree.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

TEST(ContentMount, KernelReadsTheExt2PartitionAsTheFolder) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices());
  test::TempDir source("tree"), work("mount");
  test::make_test_tree(source.path(), false);
  // A minor number above 255 doesn't fit the old 16-bit device number, so this node covers the
  // wider form that ext2 keeps in the inode.
  ASSERT_EQ(::mknod((source.path() + "/tty-like").c_str(), S_IFCHR | 0620, makedev(4, 300)), 0);
  // The folder as it was before the copy: reading a link sets its access time.
  std::vector<std::pair<std::string, struct stat>> before;
  for (const std::string& path : test::tree_paths(source.path())) {
    struct stat a {};
    // lstat records a link itself and not the file it points to.
    ASSERT_EQ(::lstat((source.path() + "/" + path).c_str(), &a), 0);
    before.emplace_back(path, a);
  }
  const std::string image = work.path() + "/stick.img";
  const test::CliRun run =
      test::run_cli({"format", "--image", image, "--size", "256M", "--settings", image + ".ini", "--partitions",
                     "ext2:ROOT", "--content", "1=" + source.path(), "--yes"});
  ASSERT_EQ(run.status, 0) << run.err;

  const std::vector<test::DumpedPartition> parts = test::sfdisk_partitions(image, 512);
  ASSERT_EQ(parts.size(), 1u);
  const std::string partition = work.path() + "/part1.img";
  ASSERT_TRUE(test::extract_sparse_range(image, parts[0].start * 512, parts[0].size * 512, partition));
  test::LoopDevice loop(partition);
  ASSERT_FALSE(loop.device().empty());
  const std::string mountpoint = work.path() + "/mnt";
  std::filesystem::create_directory(mountpoint);
  // Mounted read-only, so that the comparison below can't change access times in the image before
  // they are checked.
  ASSERT_EQ(::mount(loop.device().c_str(), mountpoint.c_str(), "ext2", MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  // The FIFO and the device have no contents to compare, so their differences are let pass here;
  // the loop below checks their mode and device number.
  EXPECT_EQ(test::tree_differences(source.path(), mountpoint, {{"Only in", ": lost+found"}, {"fifo"}, {"tty-like"}}),
            std::vector<std::string>{});
  for (const auto& [path, a] : before) {
    struct stat b {};
    ASSERT_EQ(::lstat((mountpoint + "/" + path).c_str(), &b), 0) << path;
    // st_mode holds the file type as well as the permissions, so a node of the wrong kind fails
    // here.
    EXPECT_EQ(a.st_mode, b.st_mode) << path;
    EXPECT_EQ(a.st_uid, b.st_uid) << path;
    EXPECT_EQ(a.st_gid, b.st_gid) << path;
    EXPECT_EQ(a.st_nlink, b.st_nlink) << path;
    EXPECT_EQ(a.st_rdev, b.st_rdev) << path;
    // INT32_MAX is 2038-01-19 03:14:07 UTC. A source time of 4000000000 is expected back as
    // 2147483647, and earlier times unchanged.
    EXPECT_EQ(std::min<std::int64_t>(a.st_mtime, INT32_MAX), b.st_mtime) << path << ": kept as the latest time ext2 holds";
    EXPECT_EQ(a.st_ctime, b.st_ctime) << path;
    // Reading a file or listing a folder can set its access time after the snapshot, so only links
    // and special files are compared.
    if (!S_ISREG(a.st_mode) && !S_ISDIR(a.st_mode)) {
      EXPECT_EQ(a.st_atime, b.st_atime) << path;
    }
  }
  // Must come before `loop` and `work` are destroyed, as the mount still uses the device and the
  // folder.
  EXPECT_EQ(::umount(mountpoint.c_str()), 0);
}

}  // namespace
}  // namespace kelvorn
