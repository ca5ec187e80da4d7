// SPDX-License-Identifier: GPL-3.0-or-later
// A loop device that someone else holds, in each of the ways a disk is held:
// opened exclusively, its image file locked while the device is named, the
// device locked while its image file is named, a mounted partition beside a
// partition held open. Every run is refused before anything is written, the
// message says what holds the disk, the disk's bytes stay as they were and
// what was mounted stays mounted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "os/linux/kernel_partitions.h"
#include "tests/safety/cli_process.h"
#include "tests/support/content_digest.h"
#include "tests/support/image_partitions.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

// Descriptors and a mount a case holds while the run is tried; let go on destruction.
struct Holds {
  std::vector<int> fds;
  std::string mount_point;
  ~Holds() {
    for (int fd : fds) ::close(fd);
    if (!mount_point.empty()) ::umount2(mount_point.c_str(), 0);
  }
  bool open(const std::string& path, int flags, bool lock = false) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    fds.push_back(fd);
    return !lock || flock(fd, LOCK_EX | LOCK_NB) == 0;
  }
  bool mount(const std::string& device, const std::string& at) {
    if (::mount(device.c_str(), at.c_str(), "ext2", 0, nullptr) != 0) return false;
    mount_point = at;
    return true;
  }
};

class HeldDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    KELVORN_SKIP_UNLESS(test::needs_loop_devices());
    if (!test::have_tool("sfdisk") || !test::have_tool("e2fsck")) GTEST_SKIP() << "needs sfdisk and e2fsck";
    image_ = std::make_unique<test::TempImage>(512ull << 20, "held");
    loop_ = std::make_unique<test::LoopDevice>(image_->path());
    ASSERT_FALSE(loop_->device().empty());
    dir_ = std::make_unique<test::TempDir>("held");
    auto [status, output] = format({"--device", loop_->device(), "--all"});
    ASSERT_EQ(status, 0) << output;
  }

  std::pair<int, std::string> format(const std::vector<std::string>& target) {
    std::vector<std::string> args{"format"};
    args.insert(args.end(), target.begin(), target.end());
    args.insert(args.end(), {"--yes", "--settings", dir_->path() + "/s.ini", "--partitions",
                             "fat32:A,ext2:B,ext2:C,ext2:D"});
    test::CliProcess run(args);
    int status = run.wait();
    return {status, run.output()};
  }

  std::string partition(int number) const { return partition_device_path(loop_->name(), number); }

  std::unique_ptr<test::TempImage> image_;
  std::unique_ptr<test::LoopDevice> loop_;
  std::unique_ptr<test::TempDir> dir_;
};

// Puts what a run may have written through the loop device into its image
// file. Not sync(): that would also sync the filesystem mounted from p2, and
// ext2 stamps the time of every such sync into its superblock.
void flush_to_file(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::fsync(fd), 0) << path;
    ::close(fd);
  }
}

TEST_F(HeldDisk, EveryHoldRefusesTheRunAndLeavesTheDiskAsItWas) {
  const std::string device = loop_->device(), file = image_->path();
  const std::string mount_point = dir_->path();
  struct Case {
    const char* what;
    std::function<bool(Holds&)> hold;
    std::vector<std::string> target;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"the device opened exclusively", [&](Holds& h) { return h.open(device, O_RDONLY | O_EXCL); },
       {"--device", device, "--all"}, device + ": the disk is in use (another program holds it open exclusively)"},
      {"its image file locked, the device named", [&](Holds& h) { return h.open(file, O_RDONLY, true); },
       {"--device", device, "--all"}, device + ": the disk is in use (its image file " + file},
      {"the device locked, its image file named", [&](Holds& h) { return h.open(device, O_RDONLY, true); },
       {"--image", file}, file + ": the disk is in use (attached to " + device},
      {"the image file named, nothing locked", [](Holds&) { return true; }, {"--image", file},
       file + ": the disk is in use (attached to " + device},
      {"p2 mounted, p4 open",
       [&](Holds& h) { return h.mount(partition(2), mount_point) && h.open(partition(4), O_RDONLY); },
       {"--device", device, "--all"}, partition(4) + " is in use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Holds holds;
    ASSERT_TRUE(c.hold(holds));
    ::sync();
    const std::string digest = test::content_digest(file);
    const std::vector<KernelPartition> kernel = partitions_in_sysfs(loop_->name());
    auto [status, output] = format(c.target);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    EXPECT_EQ(output.find("successfully"), std::string::npos) << output;
    EXPECT_EQ(output.find("Writing Partition Table"), std::string::npos) << output;
    flush_to_file({device, file});
    EXPECT_EQ(test::content_digest(file), digest) << "the disk was written";
    EXPECT_EQ(partitions_in_sysfs(loop_->name()), kernel);
    if (!holds.mount_point.empty()) {
      EXPECT_TRUE(test::mounted_at(mount_point)) << "p2 was left unmounted";
    }
  }
  // Nothing held any more: the run goes through and the checkers accept it.
  auto [status, output] = format({"--device", device, "--all"});
  ASSERT_EQ(status, 0) << output;
  for (const test::CheckedPartition& part : test::check_partitions(file, 512)) {
    EXPECT_EQ(part.checker_exit, 0) << part.checker_output;
  }
}

// A refusal that only shows after the unmount (the mounted partition is also
// held open through its device): the filesystem is mounted again and the
// table is untouched.
TEST_F(HeldDisk, ALateRefusalMountsAgainWhatWasUnmounted) {
  const std::string table_before = test::run_command({"sfdisk", "--dump", image_->path()}).output;
  Holds holds;
  ASSERT_TRUE(holds.mount(partition(2), dir_->path()));
  ASSERT_TRUE(holds.open(partition(2), O_RDONLY));
  auto [status, output] = format({"--device", loop_->device(), "--all"});
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find(partition(2) + " is in use"), std::string::npos) << output;
  EXPECT_TRUE(test::mounted_at(dir_->path())) << "p2 was left unmounted\n" << output;
  EXPECT_EQ(partitions_in_sysfs(loop_->name()).size(), 4u);
  EXPECT_EQ(test::run_command({"sfdisk", "--dump", image_->path()}).output, table_before);
}

}  // namespace
}  // namespace kelvorn
