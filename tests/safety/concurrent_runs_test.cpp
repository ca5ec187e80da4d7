// SPDX-License-Identifier: GPL-3.0-or-later
// Two kelvorn-cli runs started together on one disk: the disk's lock lets one
// of them work and refuses the other before it writes anything, so the disk
// always holds one run's table with that run's filesystems.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/image_partitions.h"
#include "tests/safety/cli_process.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

struct RunPlan {
  std::string partitions;
  std::vector<std::string> labels;
};

// Eight partitions make the first plan's run long enough (a quarter of a
// second) that the two runs overlap even on a busy machine.
const RunPlan kPlans[2] = {
    {"fat32:AAA,ext2:AAA2,ext2:AAA3,ext2:AAA4,fat32:AAA5,ext2:AAA6,ext2:AAA7,ext2:AAA8",
     {"AAA", "AAA2", "AAA3", "AAA4", "AAA5", "AAA6", "AAA7", "AAA8"}},
    {"ext2:B1,ext2:B2,ext2:B3,ext2:B4,ext2:B5", {"B1", "B2", "B3", "B4", "B5"}},
};

// The disk holds the plan's partitions, each with the plan's label, each passing its checker.
void expect_result_of(const std::string& image, const RunPlan& plan, int round) {
  std::vector<test::CheckedPartition> parts = test::check_partitions(image, 512);
  ASSERT_EQ(parts.size(), plan.labels.size()) << "round " << round;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    EXPECT_EQ(parts[k].checker_exit, 0) << "round " << round << ", partition " << k + 1 << "\n"
                                        << parts[k].checker_output;
    EXPECT_EQ(parts[k].label, plan.labels[k]) << "round " << round;
  }
}

// Runs the two plans together on the disk 20 times. `target` names the disk
// (--image FILE or --device /dev/loopN --all); `image` is the file holding its bytes.
void race_twenty_times(const std::vector<std::string>& target, const std::string& image,
                       const std::string& settings) {
  int refused_runs = 0;
  for (int round = 0; round < 20; ++round) {
    test::StartGate gate;
    std::vector<std::unique_ptr<test::CliProcess>> runs;
    for (const RunPlan& plan : kPlans) {
      std::vector<std::string> args{"format"};
      args.insert(args.end(), target.begin(), target.end());
      args.insert(args.end(), {"--yes", "--settings", settings, "--partitions", plan.partitions});
      runs.push_back(std::make_unique<test::CliProcess>(args, gate.gate()));
    }
    gate.open();
    // Whichever run takes the lock first is held still once it has it, so the
    // other surely runs while the lock is taken, however the machine schedules
    // the two; then it goes on.
    const std::string& disk = target[1];
    test::CliProcess* holder = nullptr;
    for (int poll = 0; poll < 20000 && !holder; ++poll) {
      pid_t pid = test::lock_holder(disk);
      for (auto& run : runs) {
        if (pid > 0 && run->pid() == pid) holder = run.get();
      }
      if (!holder) usleep(200);
    }
    ASSERT_NE(holder, nullptr) << "round " << round << ": no run took the disk's lock";
    holder->pause(true);
    test::CliProcess* other = holder == runs[0].get() ? runs[1].get() : runs[0].get();
    int other_status = other->wait();
    holder->pause(false);
    int status[2] = {runs[0]->wait(), runs[1]->wait()};
    (void)other_status;
    ASSERT_FALSE(status[0] == 0 && status[1] == 0) << "round " << round << ": both runs report success\n"
                                                   << runs[0]->output() << runs[1]->output();
    int winner = status[0] == 0 ? 0 : 1;
    int loser = 1 - winner;
    ASSERT_EQ(status[winner], 0) << "round " << round << ": neither run succeeded\n"
                                 << runs[0]->output() << runs[1]->output();
    EXPECT_EQ(status[loser], 1) << runs[loser]->output();
    EXPECT_NE(runs[loser]->output().find("the disk is in use"), std::string::npos) << runs[loser]->output();
    EXPECT_EQ(runs[loser]->output().find("successfully"), std::string::npos) << runs[loser]->output();
    refused_runs += status[loser] == 1;
    expect_result_of(image, kPlans[winner], round);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(refused_runs, 20);
}

TEST(ConcurrentRuns, OnOneImageOnlyOneSucceedsAndTheOtherSaysTheDiskIsInUse) {
  if (!test::have_tool("sfdisk") || !test::have_tool("e2fsck") || !test::have_tool("fsck.fat")) {
    GTEST_SKIP() << "needs sfdisk, e2fsck and fsck.fat";
  }
  test::TempImage image(8ull << 30, "race");
  test::TempDir dir("race");
  race_twenty_times({"--image", image.path()}, image.path(), dir.path() + "/s.ini");
}

TEST(ConcurrentRuns, OnOneLoopDeviceOnlyOneSucceedsAndTheOtherSaysTheDiskIsInUse) {
  if (!test::have_loop_devices()) GTEST_SKIP() << "needs root and loop devices";
  if (!test::have_tool("sfdisk") || !test::have_tool("e2fsck") || !test::have_tool("fsck.fat")) {
    GTEST_SKIP() << "needs sfdisk, e2fsck and fsck.fat";
  }
  test::TempImage image(8ull << 30, "raceloop");
  test::LoopDevice loop(image.path());
  ASSERT_FALSE(loop.device().empty());
  test::TempDir dir("raceloop");
  race_twenty_times({"--device", loop.device(), "--all"}, image.path(), dir.path() + "/s.ini");
}

}  // namespace
}  // namespace kelvorn
