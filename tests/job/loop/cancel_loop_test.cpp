// SPDX-License-Identifier: GPL-3.0-or-later
// A run the user stops on a block device (a loop device, as root), at each
// step, the capacity check among them: before the table the disk's bytes are
// as they were (the check has put its probe blocks back); after it, the
// partitions the run names as formatted pass the checkers and the others do
// not.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/job/cancel_run_support.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;
constexpr int kDrive = 9;

std::vector<test::StopCase> loop_cases() {
  std::vector<test::StopCase> cases = test::stop_cases(kDrive);
  cases.insert(cases.begin() + 1, {"DuringCheck", test::StopAt::DuringCheck, JobOutcome::Cancelled,
                                   cancelled_before_table_text(kDrive), 0});
  return cases;
}

class CancelledLoopRun : public testing::TestWithParam<test::StopCase> {};

TEST_P(CancelledLoopRun, SaysWhatStateTheDiskIsInAndLeavesItSo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a loop device";
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "e2fsck", "fsck.fat"}));
  const test::StopCase& stop = GetParam();
  test::TempDir dir("cancel-loop");
  const std::string image = dir.path() + "/disk.img";
  {
    std::ofstream out(image, std::ios::binary);
    const std::string marks(1 << 20, 'k');
    for (std::uint64_t at = 0; at < 300 * kMiB; at += marks.size()) out << marks;
  }
  const std::string before = test::file_bytes(image);
  test::TempDir folder("cancel-loop-files");
  test::fill_folder(folder.path());
  PartitionPlan plan = test::stop_plan(folder.path());
  RunResult result;
  test::RecordingHost host;
  {
    test::LoopDevice loop(image);
    if (loop.device().empty()) GTEST_SKIP() << "no free loop device";
    host.allow_all = true;  // a loop device is not removable
    test::stop_run_at(host, stop.at);
    result = run_format_job(host, plan, DiskTarget{DiskSource::system().pinned(kDrive, loop.name()), kDrive});
  }
  test::expect_stopped_as(stop, result, host, image, before);
}

INSTANTIATE_TEST_SUITE_P(EachStep, CancelledLoopRun, testing::ValuesIn(loop_cases()),
                         [](const testing::TestParamInfo<test::StopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorn
