// SPDX-License-Identifier: GPL-3.0-or-later
// A run killed (SIGKILL) at some point of its work leaves nothing that stops
// the next run: no lock, no half-released partitions. The rerun succeeds and
// its result passes the checkers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/image_partitions.h"
#include "tests/safety/cli_process.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

const char* const kPlan = "fat32:K1,ext2:K2,ext2:K3,ext2:K4,fat32:K5,ext2:K6";

void kill_then_rerun(const std::vector<std::string>& target, const std::string& image, const std::string& settings) {
  std::vector<std::string> args{"format"};
  args.insert(args.end(), target.begin(), target.end());
  args.insert(args.end(), {"--yes", "--settings", settings, "--partitions", kPlan});
  int killed_midway = 0;
  for (int delay_ms : {0, 5, 15, 30, 60, 100, 160, 250}) {
    {
      test::CliProcess run(args);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      run.kill_now();
      killed_midway += run.wait() == -1;
    }
    test::CliProcess rerun(args);
    ASSERT_EQ(rerun.wait(), 0) << "after a kill at " << delay_ms << " ms\n" << rerun.output();
    std::vector<test::CheckedPartition> parts = test::check_partitions(image, 512);
    ASSERT_EQ(parts.size(), 6u) << "after a kill at " << delay_ms << " ms";
    for (const test::CheckedPartition& part : parts) {
      EXPECT_EQ(part.checker_exit, 0) << "after a kill at " << delay_ms << " ms, partition " << part.table.number
                                      << "\n" << part.checker_output;
    }
  }
  EXPECT_GT(killed_midway, 0) << "no run was killed before it ended";
}

TEST(KilledRun, OnAnImageTheRerunSucceeds) {
  if (!test::have_tool("sfdisk") || !test::have_tool("e2fsck") || !test::have_tool("fsck.fat")) {
    GTEST_SKIP() << "needs sfdisk, e2fsck and fsck.fat";
  }
  test::TempImage image(8ull << 30, "killed");
  test::TempDir dir("killed");
  kill_then_rerun({"--image", image.path()}, image.path(), dir.path() + "/s.ini");
}

TEST(KilledRun, OnALoopDeviceTheRerunSucceeds) {
  if (!test::have_loop_devices()) GTEST_SKIP() << "needs root and loop devices";
  if (!test::have_tool("sfdisk") || !test::have_tool("e2fsck") || !test::have_tool("fsck.fat")) {
    GTEST_SKIP() << "needs sfdisk, e2fsck and fsck.fat";
  }
  test::TempImage image(2ull << 30, "killedloop");
  test::LoopDevice loop(image.path());
  ASSERT_FALSE(loop.device().empty());
  test::TempDir dir("killedloop");
  kill_then_rerun({"--device", loop.device(), "--all"}, image.path(), dir.path() + "/s.ini");
}

}  // namespace
}  // namespace kelvorn
