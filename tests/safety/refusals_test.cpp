// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the plan or the disk refuses: each says why, exits with its status, and
// leaves every byte of the disk or the settings file as it was.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/safety/cli_process.h"
#include "tests/support/content_digest.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

// Runs the program on targets and settings it must turn down, and checks its exit status, its
// message and that the state on disk is unchanged. The first test sends a table of Refusal rows
// through one loop; each row names the path that is compared before and after the run. The other
// two make the settings store unwritable, by folder permissions or by a full file system, and need
// opposite users: root ignores the permissions, while only root may mount the tmpfs. Variables
// such as KELVORN_IMAGE_DIR are set in the test process before the child starts and removed
// afterwards, so later tests do not see them.
struct Refusal {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string says;     // a line of what the run prints
  std::string untouched;  // the file whose bytes must stay as they were
};

bool is_fifo(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Describes a FIFO or character device by its kind instead of its bytes: reading a node like
// /dev/full yields zeros without end, so a digest of it would never return. A missing path gets a
// word of its own, so a file that is deleted or replaced by another kind shows up as a change too.
std::string digest_or_kind(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "missing";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISCHR(st.st_mode)) return "char " + std::to_string(st.st_rdev);
  return test::content_digest(path);
}

TEST(Refusals, EachSaysWhyAndWritesNothing) {
  test::TempDir dir("refusals");
  const std::string d = dir.path();
  const std::string settings = d + "/s.ini";
  std::ofstream(settings) << "[Settings]\nPartitions=2\nLabel1=KEEP\n";
  const std::string fifo = d + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string images = d + "/images";
  ASSERT_EQ(mkdir(images.c_str(), 0700), 0);
  // This is the file that drive number 4 would stand for in the image folder; a row below asks for
  // that number.
  ASSERT_EQ(mkfifo((images + "/disk4.img").c_str(), 0600), 0);
  auto sparse_file = [](const std::string& path, off_t size) {
    std::ofstream{path};
    return truncate(path.c_str(), size) == 0;
  };
  // 64 MiB: two FAT32 partitions of it each hold fewer clusters than FAT32 needs.
  // (With FAT32's logical sector as large as the disk's, no partition an MBR
  // table can hold reaches 2^32 sectors any more.)
  const std::string small = d + "/small.img";
  ASSERT_TRUE(sparse_file(small, 64ll << 20));
  // Only root can make a device node. Root gets one inside the temporary folder, so a run that
  // wrongly replaced its settings path would not hit the system's /dev/null.
  std::string node = "/dev/null";
  if (test::is_root()) {
    node = d + "/full";
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);  // as /dev/full
  }
  // The parent of this path is a regular file, so creating the store fails with ENOTDIR for root
  // as well, which a permission bit would not achieve.
  const std::string below_a_file = settings + "/kelvorn.ini";

  const Refusal refusals[] = {
      {"FAT32 too small to be read as FAT32",
       {"format", "--image", small, "--partitions", "fat32:A,fat32:B", "--yes", "--settings", settings},
       1, "Size must be at least 32 MB!", small},
      {"a FIFO as the image", {"format", "--image", fifo, "--size", "64M", "--yes", "--settings", settings},
       2, fifo + " is not a regular file", fifo},
      {"a FIFO in the image folder", {"format", "4", "--yes", "--settings", settings},
       2, "no disk with drive number 4", images + "/disk4.img"},
      {"a FIFO as the settings to show", {"plan", "--settings", fifo},
       1, "can't read the plan from " + fifo + ": is a FIFO, not a settings file", fifo},
      {"a FIFO as the settings of a format", {"format", "--image", small, "--yes", "--settings", fifo},
       1, "can't read the plan from " + fifo + ": is a FIFO, not a settings file", small},
      {"a device node as the settings", {"plan", "--settings", node, "--count", "3"},
       1, "can't read the plan from " + node + ": is a character device, not a settings file", node},
      {"a store below a file", {"plan", "--settings", below_a_file, "--count", "5"},
       1, "can't store the plan in " + below_a_file + ": Not a directory", settings},
  };
  setenv("KELVORN_IMAGE_DIR", images.c_str(), 1);
  for (const Refusal& r : refusals) {
    // Taken anew for each row because rows share files; damage done by one row is then not
    // reported against the next.
    std::string before = digest_or_kind(r.untouched);
    test::CliProcess run(r.args);
    int status = run.wait();
    EXPECT_EQ(status, r.status) << r.name << "\n" << run.output();
    EXPECT_NE(run.output().find(r.says), std::string::npos) << r.name << "\n" << run.output();
    EXPECT_EQ(run.output().find("successfully"), std::string::npos) << r.name;
    EXPECT_EQ(digest_or_kind(r.untouched), before) << r.name << ": written";
  }
  test::CliProcess list({"list", "--all"});
  EXPECT_EQ(list.wait(), 0) << "the image folder's FIFO is passed over\n" << list.output();
  unsetenv("KELVORN_IMAGE_DIR");
  // Checked again here because the list run came after the last comparison in the loop.
  EXPECT_TRUE(is_fifo(fifo) && is_fifo(images + "/disk4.img"));
}

TEST(Refusals, AStoreTheUserCannotWriteIsReported) {
  if (test::is_root()) GTEST_SKIP() << "root writes every folder; the immutable store is tested in test_base";
  test::TempDir dir("rostore");
  const std::string config = dir.path() + "/config";
  // Mode 0500 lets the owner enter the folder but create nothing in it, so the kelvorn folder for
  // the default store cannot be made.
  ASSERT_EQ(mkdir(config.c_str(), 0500), 0);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  test::CliProcess run({"plan", "--count", "5"});
  int status = run.wait();
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(status, 1) << run.output();
  EXPECT_NE(run.output().find("can't store the plan in " + config + "/kelvorn/kelvorn.ini: " + config +
                              ": Permission denied\n"),
            std::string::npos)
      << run.output();
  chmod(config.c_str(), 0700);
}

// A fresh account has no ~/.config: `plan` makes the store's folders (owner
// only), stores the plan and reads it back. With ~/.config a file, the reason
// is named and the file is left as it was.
TEST(Refusals, AFreshAccountStoresThePlan) {
  test::TempDir home("freshhome");
  const std::string config = home.path() + "/.config";
  const char* kept = std::getenv("XDG_CONFIG_HOME");
  const std::string kept_config = kept ? kept : "";
  const std::string kept_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  test::CliProcess store({"plan", "--partitions", "ext2:FIRST,fat32:SECOND"});
  const int stored = store.wait();
  test::CliProcess show({"plan"});
  const int shown = show.wait();
  struct stat st {};
  const bool made = stat((config + "/kelvorn").c_str(), &st) == 0;
  std::filesystem::remove_all(config);
  std::ofstream(config) << "a file";
  test::CliProcess refused({"plan", "--count", "5"});
  const int refused_status = refused.wait();
  setenv("HOME", kept_home.c_str(), 1);
  if (kept) setenv("XDG_CONFIG_HOME", kept_config.c_str(), 1);

  EXPECT_EQ(stored, 0) << store.output();
  EXPECT_EQ(shown, 0) << show.output();
  EXPECT_NE(show.output().find("FIRST"), std::string::npos) << show.output();
  EXPECT_NE(show.output().find("SECOND"), std::string::npos) << show.output();
  ASSERT_TRUE(made) << "no store folder";
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(refused_status, 1) << refused.output();
  EXPECT_NE(refused.output().find("can't store the plan in " + config + "/kelvorn/kelvorn.ini: Not a directory"),
            std::string::npos)
      << refused.output();
  std::ifstream left(config);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), std::istreambuf_iterator<char>()), "a file");
}

// A store on a full file system: the system's reason, and the old plan kept whole.
TEST(Refusals, AFullDiskUnderTheStoreIsNamed) {
  if (!test::is_root()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  test::TempDir dir("fullstore");
  ASSERT_EQ(::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
  // Declared after `dir`, so it unmounts before the temporary folder is removed. MNT_DETACH lets
  // the unmount go through even if something in the tmpfs is still open.
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{dir.path()};
  const std::string settings = dir.path() + "/kelvorn.ini";
  test::CliProcess first({"plan", "--settings", settings, "--count", "3"});
  ASSERT_EQ(first.wait(), 0) << first.output();
  {
    std::ofstream filler(dir.path() + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Writes until the stream fails. With 4 KiB pages the 64 KiB tmpfs has 16 of them and the
    // first plan already takes one, so at most 15 blocks fit.
    while (filler.write(block.data(), block.size())) {
    }
  }
  test::CliProcess run({"plan", "--settings", settings, "--partitions", "ext2:A,ext2:B,ext2:C,ext2:D,ext2:E"});
  const int status = run.wait();
  std::string text;
  {
    std::ifstream stored(settings);
    text.assign(std::istreambuf_iterator<char>(stored), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(status, 1) << run.output();
  EXPECT_NE(run.output().find("can't store the plan in " + settings + ": No space left on device"), std::string::npos)
      << run.output();
  // The refused plan has five partitions and the stored one three. A store that emptied the old
  // file before writing the new one would fail here.
  EXPECT_NE(text.find("Partitions=3"), std::string::npos) << text;
}

}  // namespace
}  // namespace kelvorn
