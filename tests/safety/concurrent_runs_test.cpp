// SPDX-License-Identifier: GPL-3.0-or-later
// Two kelvorn-cli runs started together on one disk: the disk's lock lets one
// of them work while the other waits for it; a run that waits longer than the
// bounded wait is refused before it writes anything. The disk always holds one
// whole run's table with that run's filesystems.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/image_partitions.h"
#include "tests/safety/cli_process.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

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

// Starts the two plans together on the disk (`target`: --image FILE or
// --device /dev/loopN --all) and returns the run that took the disk's lock
// first, held still (SIGSTOP) once it has it, so that the other surely tries
// the disk while it is taken, however the machine schedules the two.
test::CliProcess* start_both_and_stop_the_holder(const std::vector<std::string>& target, const std::string& settings,
                                                 std::vector<std::unique_ptr<test::CliProcess>>& runs) {
  test::StartGate gate;
  for (const RunPlan& plan : kPlans) {
    std::vector<std::string> args{"format"};
    args.insert(args.end(), target.begin(), target.end());
    args.insert(args.end(), {"--yes", "--settings", settings, "--partitions", plan.partitions});
    runs.push_back(std::make_unique<test::CliProcess>(args, gate.gate()));
  }
  gate.open();
  const std::string& disk = target[1];
  for (int poll = 0; poll < 20000; ++poll) {
    pid_t pid = test::lock_holder(disk);
    for (auto& run : runs) {
      if (pid > 0 && run->pid() == pid) {
        run->pause(true);
        return run.get();
      }
    }
    usleep(200);
  }
  return nullptr;
}

// Runs the two plans together on the disk 20 times. The run that finds the
// disk taken waits for the other and runs after it: both succeed, and the disk
// holds one whole run's partitions. Then once more with the first run held
// longer than the wait: the other is refused, saying why, and writes nothing.
void race_twenty_times(const std::vector<std::string>& target, const std::string& image,
                       const std::string& settings) {
  for (int round = 0; round < 20; ++round) {
    std::vector<std::unique_ptr<test::CliProcess>> runs;
    test::CliProcess* holder = start_both_and_stop_the_holder(target, settings, runs);
    ASSERT_NE(holder, nullptr) << "round " << round << ": no run took the disk's lock";
    usleep(100 * 1000);
    holder->pause(false);
    int status[2] = {runs[0]->wait(), runs[1]->wait()};
    ASSERT_TRUE(status[0] == 0 && status[1] == 0) << "round " << round << "\n"
                                                  << runs[0]->output() << runs[1]->output();
    // Mostly the run that waited wrote last; a first run that was over before
    // the lock was looked at leaves the other as the holder. Either way the
    // disk holds one whole run's partitions.
    const bool eight = test::check_partitions(image, 512).size() == kPlans[0].labels.size();
    expect_result_of(image, kPlans[eight ? 0 : 1], round);
    if (::testing::Test::HasFatalFailure()) return;
  }

  // On a busy machine one run may have had the disk before the other is found
  // holding the lock: it let go of the disk and waits for the system to see
  // its partitions, or has ended. Then it never met a taken disk, and the start
  // is repeated. A run writes its table only with the disk in hand, so its
  // output tells.
  std::vector<std::unique_ptr<test::CliProcess>> runs;
  test::CliProcess* holder = nullptr;
  bool met_a_taken_disk = false;
  for (int start = 0; start < 20 && !met_a_taken_disk; ++start) {
    runs.clear();
    holder = start_both_and_stop_the_holder(target, settings, runs);
    ASSERT_NE(holder, nullptr) << "no run took the disk's lock";
    test::CliProcess& waiting = *runs[holder == runs[0].get() ? 1 : 0];
    met_a_taken_disk =
        !waiting.ended() && waiting.output_so_far().find("Writing Partition Table") == std::string::npos;
    if (!met_a_taken_disk) {
      holder->pause(false);
      holder->wait();
      waiting.wait();
    }
  }
  ASSERT_TRUE(met_a_taken_disk) << "in 20 starts, one run always had the disk before the other was found holding it";
  const int first = holder == runs[0].get() ? 0 : 1;
  test::CliProcess& other = *runs[1 - first];
  EXPECT_EQ(other.wait(), 1) << other.output();  // the wait is over while the holder is still stopped
  holder->pause(false);
  EXPECT_EQ(holder->wait(), 0) << holder->output();
  EXPECT_NE(other.output().find("can't open device\n" + target[1] + ": the disk is in use"), std::string::npos)
      << other.output();
  EXPECT_EQ(other.output().find("successfully"), std::string::npos) << other.output();
  expect_result_of(image, kPlans[first], 20);
}

TEST(ConcurrentRuns, OnOneImageTheSecondWaitsOrIsRefusedAfterTheWait) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "e2fsck", "fsck.fat"}));
  test::TempImage image(8ull << 30, "race");
  test::TempDir dir("race");
  race_twenty_times({"--image", image.path()}, image.path(), dir.path() + "/s.ini");
}

TEST(ConcurrentRuns, OnOneLoopDeviceTheSecondWaitsOrIsRefusedAfterTheWait) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices({"sfdisk", "e2fsck", "fsck.fat"}));
  test::TempImage image(8ull << 30, "raceloop");
  test::LoopDevice loop(image.path());
  ASSERT_FALSE(loop.device().empty());
  test::TempDir dir("raceloop");
  race_twenty_times({"--device", loop.device(), "--all"}, image.path(), dir.path() + "/s.ini");
}

}  // namespace
}  // namespace kelvorn
