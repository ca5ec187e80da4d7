// SPDX-License-Identifier: GPL-3.0-or-later
// A run stopped at a point of the test's choosing, as the user stops it with
// Cancel, Escape, the close box or Ctrl+C: the points, the plan of three
// partitions (the second filled from a folder of large files) and what each
// point must leave on the disk.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "job/format_job.h"
#include "tests/support/image_partitions.h"
#include "tests/support/recording_host.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {

enum class StopAt {
  BeforeWarning,   // while the disk is opened and the folders read
  DuringCheck,     // while the capacity check has its markers out (block devices)
  AfterTable,      // the table is written, no partition yet
  BetweenPartitions,  // after the first partition
  DuringFileCopy,  // while the second partition's files are written
};

struct StopCase {
  const char* name;
  StopAt at;
  JobOutcome outcome;
  std::string message;  // what the run says, {drive} for the drive number
  int formatted;        // partitions formatted before it stopped
};

inline std::vector<StopCase> stop_cases(int drive) {
  const std::string nothing = cancelled_before_table_text(drive);
  return {
      {"BeforeWarning", StopAt::BeforeWarning, JobOutcome::Cancelled, nothing, 0},
      {"AfterTable", StopAt::AfterTable, JobOutcome::CancelledPartway,
       "Format cancelled. Partitions 1\u20133 are not formatted: format the stick again.", 0},
      {"BetweenPartitions", StopAt::BetweenPartitions, JobOutcome::CancelledPartway,
       "Format cancelled. Partition 1 is formatted, 2\u20133 are not: format the stick again.", 1},
      {"DuringFileCopy", StopAt::DuringFileCopy, JobOutcome::CancelledPartway,
       "Format cancelled. Partition 1 is formatted, 2\u20133 are not: format the stick again.", 1},
  };
}

// The plan: FAT32 ONE, FAT32 FILES (filled from `folder`), ext2 THREE.
inline PartitionPlan stop_plan(const std::string& folder) {
  PartitionPlan plan;
  plan.count = 3;
  plan.types[0] = kTypeFat32;
  plan.types[1] = kTypeFat32;
  plan.types[2] = kTypeExt2;
  plan.labels[0] = "ONE";
  plan.labels[1] = "FILES";
  plan.labels[2] = "THREE";
  plan.content[1] = folder;
  return plan;
}

// A folder of four 4 MiB files, so that the copy is written in several requests.
inline void fill_folder(const std::string& folder) {
  for (int k = 0; k < 4; ++k) {
    std::ofstream out(folder + "/file" + std::to_string(k) + ".bin", std::ios::binary);
    const std::string block(1 << 20, static_cast<char>('a' + k));
    for (int m = 0; m < 4; ++m) out << block;
  }
}

// Has `host` stop the run at `at`.
inline void stop_run_at(RecordingHost& host, StopAt at) {
  if (at == StopAt::BeforeWarning) {
    host.cancel.request();
    return;
  }
  auto in_second = std::make_shared<bool>(false);
  host.on_event = [&host, at, in_second](const RunEvent& event) {
    const auto* status = std::get_if<StatusLine>(&event);
    const auto* started = std::get_if<PartitionStarted>(&event);
    const auto* finished = std::get_if<PartitionFinished>(&event);
    const auto* step = std::get_if<StepProgress>(&event);
    if (started) *in_second = started->index == 1;
    // The second partition's tables are small beside its 16 MiB of files.
    const bool copying = step && *in_second && step->total > 0 && step->done * 2 > step->total;
    const bool now = (at == StopAt::DuringCheck && status && status->text.rfind("Checking the capacity", 0) == 0) ||
                     (at == StopAt::AfterTable && started && started->index == 0) ||
                     (at == StopAt::BetweenPartitions && finished && finished->index == 0) ||
                     (at == StopAt::DuringFileCopy && copying);
    if (now) host.cancel.request();
  };
}

inline std::string file_bytes(const std::string& path);

// What the stopped run said and left on the disk image at `image` (its bytes
// `before` the run): the outcome, the one message of the state, and either
// the disk as it was or the table with the partitions the run named as
// formatted passing the checkers and the others not.
inline void expect_stopped_as(const StopCase& stop, const RunResult& result, const RecordingHost& host,
                              const std::string& image, const std::string& before) {
  EXPECT_EQ(result.outcome, stop.outcome);
  EXPECT_EQ(result.partitions_formatted, stop.formatted);
  ASSERT_FALSE(host.messages().empty());
  EXPECT_EQ(host.messages().back().text, stop.message);
  EXPECT_EQ(host.message_texts().size(), 1u) << "only the state is shown, no writer's failure";
  EXPECT_TRUE(host.summaries().empty());
  if (stop.outcome == JobOutcome::Cancelled) {
    EXPECT_TRUE(file_bytes(image) == before) << "a run stopped before the table changed the disk";
    return;
  }
  const std::vector<CheckedPartition> checked = check_partitions(image, 512);
  ASSERT_EQ(checked.size(), 3u) << "the table is written";
  for (int k = 0; k < 3; ++k) {
    if (k < stop.formatted) {
      EXPECT_EQ(checked[k].checker_exit, 0) << "partition " << k + 1 << "\n" << checked[k].checker_output;
    } else {
      EXPECT_NE(checked[k].checker_exit, 0) << "partition " << k + 1 << " reads as formatted";
    }
  }
}

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kelvorn::test
