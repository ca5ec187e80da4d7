// SPDX-License-Identifier: GPL-3.0-or-later
// A run the user stops, on disk images with the real writers: before the
// table nothing is written and the run says so; after it, the run stops at
// its next safe point, says which partitions are formatted, and those are
// (the checkers judge them) while the rest are not. And the bar's figures:
// bytes planned and done, speed and time left on the test's clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/size_text.h"
#include "job/run_meter.h"
#include "os/image_device.h"
#include "tests/job/cancel_run_support.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;

class CancelledRun : public testing::TestWithParam<test::StopCase> {};

TEST_P(CancelledRun, SaysWhatStateTheDiskIsInAndLeavesItSo) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "e2fsck", "fsck.fat"}));
  const test::StopCase& stop = GetParam();
  test::TempImage image(300 * kMiB, "cancel");
  {
    // Bytes the run must leave where it writes nothing.
    std::ofstream out(image.path(), std::ios::binary | std::ios::in);
    const std::string marks(64 * 1024, 'k');
    for (std::uint64_t at = 0; at < 300 * kMiB; at += 16 * kMiB) {
      out.seekp(static_cast<std::streamoff>(at));
      out << marks;
    }
  }
  const std::string before = test::file_bytes(image.path());
  test::TempDir folder("cancel-files");
  test::fill_folder(folder.path());
  PartitionPlan plan = test::stop_plan(folder.path());
  test::RecordingHost host;
  test::stop_run_at(host, stop.at);

  const RunResult result = run_format_job(host, plan, DiskTarget{DiskSource::image_file(image.path(), 512, 4), 4});

  test::expect_stopped_as(stop, result, host, image.path(), before);
}

INSTANTIATE_TEST_SUITE_P(EachStep, CancelledRun, testing::ValuesIn(test::stop_cases(4)),
                         [](const testing::TestParamInfo<test::StopCase>& info) { return std::string(info.param.name); });

TEST(CancelledText, NamesTheFormattedAndTheOtherPartitions) {
  EXPECT_EQ(cancelled_partway_text(2, 4), "Format cancelled. Partitions 1\u20132 are formatted, 3\u20134 are not: format the stick again.");
  EXPECT_EQ(cancelled_partway_text(3, 4), "Format cancelled. Partitions 1\u20133 are formatted, 4 is not: format the stick again.");
  EXPECT_EQ(cancelled_partway_text(1, 2), "Format cancelled. Partition 1 is formatted, 2 is not: format the stick again.");
  EXPECT_EQ(cancelled_partway_text(0, 1), "Format cancelled. Partition 1 is not formatted: format the stick again.");
}

// A stopwatch the test moves: one second per megabyte the disk moved.
struct TestClock {
  double now = 100;
  Stopwatch stopwatch() {
    return Stopwatch([this] { return now; });
  }
};

TEST(RunFigures, TheBarMovesByBytesWithSpeedAndTimeLeftOnTheRunsClock) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "e2fsck", "fsck.fat"}));
  test::TempImage image(300 * kMiB, "figures");
  test::TempDir folder("figures-files");
  test::fill_folder(folder.path());
  PartitionPlan plan = test::stop_plan(folder.path());
  test::RecordingHost host;
  TestClock clock;
  DiskTarget target{DiskSource::image_file(image.path(), 512, 4), 4};
  target.seams.stopwatch = clock.stopwatch();
  std::uint64_t last_moved = 0;
  host.on_event = [&](const RunEvent& event) {
    if (const auto* progress = std::get_if<RunProgress>(&event)) {
      clock.now += static_cast<double>(progress->moved - last_moved) / kMiB;
      last_moved = progress->moved;
    }
  };

  const RunResult result = run_format_job(host, plan, target);
  ASSERT_EQ(result.outcome, JobOutcome::Formatted) << testing::PrintToString(host.message_texts());

  const std::vector<RunProgress> figures = host.progress();
  ASSERT_GT(figures.size(), 10u);
  for (std::size_t k = 1; k < figures.size(); ++k) {
    EXPECT_GE(figures[k].done, figures[k - 1].done) << "the bar went back at figure " << k;
    EXPECT_LE(figures[k].done, figures[k].total);
    EXPECT_GE(figures[k].moved, figures[k - 1].moved);
  }
  const RunProgress& end = figures.back();
  EXPECT_GE(end.done, end.total - planned_read_back_bytes(300 * kMiB, false))
      << "every step but the read-back is done when it begins";
  EXPECT_GE(end.moved, 16 * kMiB) << "the files' bytes are counted";
  // Halfway, the figures read as the user sees them.
  RunProgress half = figures[figures.size() / 2];
  half.seconds = 20;
  half.moved = 40 * kMiB;
  half.done = half.total / 2;
  const std::string text = progress_figures(half);
  EXPECT_NE(text.find(" of " + size_text(half.total)), std::string::npos) << text;
  EXPECT_NE(text.find(", 2.00 MB/s, 20 s left"), std::string::npos) << text;
  // Not before two seconds: no speed yet.
  half.seconds = 1;
  EXPECT_EQ(progress_figures(half).find("/s"), std::string::npos);

  ASSERT_EQ(host.summaries().size(), 1u);
  const RunSummary summary = host.summaries()[0];
  ASSERT_EQ(summary.partitions.size(), 3u);
  EXPECT_EQ(summary.partitions[1].files, 4u);
  EXPECT_EQ(summary.partitions[1].label, "FILES");
  EXPECT_GT(summary.seconds, 16.0) << "the run's clock moved a second per MB";
  const std::string lines = run_summary_text(summary);
  EXPECT_NE(lines.find("Partition 2: FAT32 \"FILES\", "), std::string::npos) << lines;
  EXPECT_NE(lines.find(", 4 files copied\nPartition 3: ext2 \"THREE\", "), std::string::npos) << lines;
  EXPECT_NE(lines.find("\nTime taken: "), std::string::npos) << lines;
}

TEST(RunFigures, DurationsReadAsAUserWaitsThem) {
  EXPECT_EQ(duration_text(0.4), "0 s");
  EXPECT_EQ(duration_text(45), "45 s");
  EXPECT_EQ(duration_text(130), "2 min 10 s");
  EXPECT_EQ(duration_text(3720), "1 h 02 min");
}

}  // namespace
}  // namespace kelvorn
