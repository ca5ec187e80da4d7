// SPDX-License-Identifier: GPL-3.0-or-later
// A disk that has only just appeared, as a script makes one (losetup, then at
// once a run on it): udev may still be probing it, holding its lock for a
// moment, and the run waits for that instead of refusing. A disk another
// program holds for longer than the wait is refused with nothing written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/safety/cli_process.h"
#include "tests/support/content_digest.h"
#include "tests/support/image_partitions.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

const std::vector<std::string> kLabels = {"FRESH", "FRESH2", "FRESH3"};

TEST(FreshDisk, TwentyLoopDevicesFormattedTheMomentTheyAppear) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices({"sfdisk", "e2fsck", "fsck.fat"}));
  test::TempDir dir("fresh");
  for (int round = 0; round < 20; ++round) {
    test::TempImage image(192ull << 20, "fresh");
    std::string output;
    {
      test::LoopDevice loop(image.path());
      ASSERT_FALSE(loop.device().empty()) << "round " << round;
      test::CliProcess run({"format", "--device", loop.device(), "--all", "--yes", "--settings",
                            dir.path() + "/s.ini", "--partitions", "fat32:FRESH,ext2:FRESH2,ext2:FRESH3"});
      ASSERT_EQ(run.wait(), 0) << "round " << round << "\n" << run.output();
      output = run.output();
    }
    EXPECT_NE(output.find("USB Stick successfully formatted"), std::string::npos) << output;
    std::vector<test::CheckedPartition> parts = test::check_partitions(image.path(), 512);
    ASSERT_EQ(parts.size(), kLabels.size()) << "round " << round;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      EXPECT_EQ(parts[k].checker_exit, 0) << "round " << round << ", partition " << k + 1 << "\n"
                                          << parts[k].checker_output;
      EXPECT_EQ(parts[k].label, kLabels[k]) << "round " << round;
    }
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(FreshDisk, ADiskHeldLongerThanTheWaitIsRefusedWithNothingWritten) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices());
  if (!test::have_tool("flock")) GTEST_SKIP() << "needs flock";
  test::TempImage image(192ull << 20, "held");
  test::LoopDevice loop(image.path());
  ASSERT_FALSE(loop.device().empty());
  test::TempDir dir("held");
  // Another partitioning tool holds the disk for 30 seconds.
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    setpgid(0, 0);  // a group of its own: flock and the sleep that holds the lock end together
    execlp("flock", "flock", "-x", loop.device().c_str(), "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  struct EndTheHolder {
    pid_t group;
    ~EndTheHolder() {
      if (kill(-group, SIGTERM) != 0) kill(group, SIGTERM);
      waitpid(group, nullptr, 0);
    }
  } end_the_holder{holder};
  for (int poll = 0; poll < 1000 && test::lock_holder(loop.device()) <= 0; ++poll) usleep(10 * 1000);
  ASSERT_GT(test::lock_holder(loop.device()), 0) << "flock did not take the disk within 10 s";
  const std::string before = test::content_digest(loop.device());

  test::CliProcess run({"format", "--device", loop.device(), "--all", "--yes", "--settings", dir.path() + "/s.ini"});
  EXPECT_EQ(run.wait(), 1) << run.output();
  EXPECT_NE(run.output().find("can't open device\n" + loop.device() + ": the disk is in use"), std::string::npos)
      << run.output();
  EXPECT_EQ(run.output().find("successfully"), std::string::npos) << run.output();
  EXPECT_EQ(test::content_digest(loop.device()), before) << "the refused run wrote to the disk";
}

}  // namespace
}  // namespace kelvorn
