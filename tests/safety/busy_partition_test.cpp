// SPDX-License-Identifier: GPL-3.0-or-later
// A partition of the disk that some program holds open (not mounted): the run
// is refused before anything is written, the message names the partition,
// and the disk and the kernel's partitions stay as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "os/linux/kernel_partitions.h"
#include "tests/support/image_partitions.h"
#include "tests/safety/cli_process.h"
#include "tests/support/content_digest.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

TEST(BusyPartition, AnOpenPartitionRefusesTheRunBeforeAnythingIsWritten) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices());
  if (!test::have_tool("sfdisk") || !test::have_tool("e2fsck")) GTEST_SKIP() << "needs sfdisk and e2fsck";
  test::TempImage image(1ull << 30, "busy");
  test::LoopDevice loop(image.path());
  ASSERT_FALSE(loop.device().empty());
  test::TempDir dir("busy");
  auto format = [&](const std::string& partitions) {
    test::CliProcess run({"format", "--device", loop.device(), "--all", "--yes", "--settings",
                          dir.path() + "/s.ini", "--partitions", partitions});
    int status = run.wait();
    return std::make_pair(status, run.output());
  };
  auto [first, first_output] = format("fat32:OLD,ext2:OLD2,ext2:OLD3,ext2:OLD4,ext2:OLD5");
  ASSERT_EQ(first, 0) << first_output;

  const std::vector<KernelPartition> kernel_before = partitions_in_sysfs(loop.name());
  ASSERT_EQ(kernel_before.size(), 6u);
  const std::string digest_before = test::content_digest(image.path());
  const std::string held = partition_device_path(loop.name(), 2);
  int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);  // as `exec 8<` in a shell
  ASSERT_GE(fd, 0) << held;

  auto [status, output] = format("ext2:NEW1,fat32:NEW2");
  ::close(fd);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find(held + " is in use"), std::string::npos) << output;
  EXPECT_EQ(output.find("successfully"), std::string::npos) << output;
  EXPECT_EQ(test::content_digest(image.path()), digest_before) << "the disk was written\n" << output;
  EXPECT_EQ(partitions_in_sysfs(loop.name()), kernel_before) << "the kernel's partitions changed";

  // Let go, the same run goes through.
  auto [again, again_output] = format("ext2:NEW1,fat32:NEW2");
  EXPECT_EQ(again, 0) << again_output;
  std::vector<test::CheckedPartition> parts = test::check_partitions(image.path(), 512);
  ASSERT_EQ(parts.size(), 2u);
  for (const test::CheckedPartition& part : parts) EXPECT_EQ(part.checker_exit, 0) << part.checker_output;
}

}  // namespace
}  // namespace kelvorn
