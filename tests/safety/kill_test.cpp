// SPDX-License-Identifier: GPL-3.0-or-later
// A run killed (SIGKILL) at some point of its work leaves nothing that stops
// the next run: no lock, no half-released partitions. The rerun succeeds and
// its result passes the checkers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "disk/plan.h"
#include "settings/settings_store.h"

#include "tests/support/image_partitions.h"
#include "tests/safety/cli_process.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

// Starts the command-line program as a child process, kills it after a chosen delay, then judges
// what is left from outside: by a second run with the same arguments, or by loading the settings
// store. The two KilledRun tests share one loop and differ in their target, an image file or a
// loop device over one; both check the partitions through the image. KilledPlan keeps swapping two
// plans, so it has to follow which one the store holds. Each loop counts the runs the kill ended,
// since a pass would mean little if all of them had finished first.
const char* const kPlan = "fat32:K1,ext2:K2,ext2:K3,ext2:K4,fat32:K5,ext2:K6";

void kill_then_rerun(const std::vector<std::string>& target, const std::string& image, const std::string& settings) {
  std::vector<std::string> args{"format"};
  args.insert(args.end(), target.begin(), target.end());
  args.insert(args.end(), {"--yes", "--settings", settings, "--partitions", kPlan});
  int killed_midway = 0;
  // Only the first round starts from a blank image. Each later one starts from the partitions the
  // previous rerun made, so the kill also lands while an old table is being replaced.
  for (int delay_ms : {0, 5, 15, 30, 60, 100, 160, 250}) {
    {
      test::CliProcess run(args);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      run.kill_now();
      // A run that ended before the kill returns its own exit status and is not counted.
      killed_midway += run.wait() == -1;
    }
    test::CliProcess rerun(args);
    ASSERT_EQ(rerun.wait(), 0) << "after a kill at " << delay_ms << " ms\n" << rerun.output();
    std::vector<test::CheckedPartition> parts = test::check_partitions(image, 512);
    // Six is the number of entries in kPlan; the two change together.
    ASSERT_EQ(parts.size(), 6u) << "after a kill at " << delay_ms << " ms";
    for (const test::CheckedPartition& part : parts) {
      EXPECT_EQ(part.checker_exit, 0) << "after a kill at " << delay_ms << " ms, partition " << part.table.number
                                      << "\n" << part.checker_output;
    }
  }
  EXPECT_GT(killed_midway, 0) << "no run was killed before it ended";
}

TEST(KilledRun, OnAnImageTheRerunSucceeds) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "e2fsck", "fsck.fat"}));
  test::TempImage image(8ull << 30, "killed");
  test::TempDir dir("killed");
  kill_then_rerun({"--image", image.path()}, image.path(), dir.path() + "/s.ini");
}

TEST(KilledRun, OnALoopDeviceTheRerunSucceeds) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices({"sfdisk", "e2fsck", "fsck.fat"}));
  test::TempImage image(2ull << 30, "killedloop");
  // Declared after the image, so it is destroyed first, while the image file still exists.
  test::LoopDevice loop(image.path());
  ASSERT_FALSE(loop.device().empty());
  test::TempDir dir("killedloop");
  kill_then_rerun({"--device", loop.device(), "--all"}, image.path(), dir.path() + "/s.ini");
}

// Compares every slot up to kMaxPartitions, not just the first `count`, so a type or label left
// over in an unused slot also makes two plans differ.
bool same_plan(const PartitionPlan& a, const PartitionPlan& b) {
  if (a.count != b.count || a.different_sizes != b.different_sizes) return false;
  for (int k = 0; k < kMaxPartitions; ++k) {
    if (a.types[k] != b.types[k] || a.labels[k] != b.labels[k]) return false;
  }
  return true;
}

// `plan` killed at moments spread over its run: the store always reads back
// as the plan it held before or as the new one, never as a mixture.
TEST(KilledPlan, EveryKillLeavesTheOldPlanOrTheNew) {
  test::TempDir dir("killedplan");
  const std::string settings = dir.path() + "/kelvorn.ini";
  // The plans differ in count, labels and the sizes flag, so a mixture matches neither: six
  // partitions with the label OLD1, for example, is a torn plan.
  const std::vector<std::string> plans[2] = {
      {"--partitions", "fat32:OLD1,ext2:OLD2", "--different-sizes", "no"},
      {"--partitions", "ext2:NEW1,ext2:NEW2,fat32:NEW3,ext2:NEW4,ext2:NEW5,fat32:NEW6", "--different-sizes", "yes"}};
  auto args_of = [&](int k) {
    std::vector<std::string> args{"plan", "--settings", settings};
    args.insert(args.end(), plans[k].begin(), plans[k].end());
    return args;
  };
  PartitionPlan stored[2];
  for (int k : {1, 0}) {  // each plan as the store keeps it; the old one last
    test::CliProcess run(args_of(k));
    ASSERT_EQ(run.wait(), 0) << run.output();
    FileSettingsStore store(settings);
    stored[k] = load_plan(store);
  }
  ASSERT_FALSE(same_plan(stored[0], stored[1]));

  std::mt19937 random(21);
  std::uniform_int_distribution<int> delay_us(0, 40000);
  // Plan 0 was stored last above, so it is the current one.
  int current = 0, killed_midway = 0;
  for (int kill = 0; kill < 50; ++kill) {
    const int next = 1 - current;
    {
      test::CliProcess run(args_of(next));
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
      run.kill_now();
      killed_midway += run.wait() == -1;
    }
    FileSettingsStore store(settings);
    const PartitionPlan read = load_plan(store);
    const bool old_plan = same_plan(read, stored[current]), new_plan = same_plan(read, stored[next]);
    ASSERT_TRUE(old_plan || new_plan) << "kill " << kill << " left a torn plan: " << read.count << " partitions, "
                                      << read.labels[0] << " " << read.labels[1] << " " << read.labels[2];
    // A run killed too early leaves `current` alone, and the next round tries the same new plan
    // again.
    if (new_plan) current = next;
  }
  EXPECT_GT(killed_midway, 0) << "no run was killed before it ended";
  // A run that ends clears what killed ones left beside the store.
  test::CliProcess last(args_of(0));
  ASSERT_EQ(last.wait(), 0) << last.output();
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.push_back(entry.path().string());
  EXPECT_EQ(files, std::vector<std::string>{settings});
}

}  // namespace
}  // namespace kelvorn
