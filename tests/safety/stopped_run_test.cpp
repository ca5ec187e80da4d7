// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli format stopped with Ctrl+C (SIGINT) while it copies a
// partition's files: it does not die, but stops at its next safe point, says
// which partitions are formatted, exits 130, and those partitions pass the
// checkers while the others do not. A batch of disks stops the same way.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "job/format_job.h"
#include "tests/safety/cli_process.h"
#include "tests/support/image_partitions.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

// 192 MiB of files in `folder`: their copy takes a while even on a disk in memory.
void make_files(const std::string& folder) {
  std::filesystem::create_directories(folder);
  for (int k = 0; k < 48; ++k) {
    std::ofstream out(folder + "/f" + std::to_string(k) + ".bin", std::ios::binary);
    const std::string block(1 << 20, static_cast<char>('a' + k % 26));
    for (int m = 0; m < 4; ++m) out << block;
  }
}

// Sends `signal` to the run once its output shows `text`; false when it never did.
bool signal_when(test::CliProcess& run, const std::string& text, int signal) {
  for (int i = 0; i < 20000 && !run.ended(); ++i) {
    if (run.output_so_far().find(text) != std::string::npos) {
      ::kill(run.pid(), signal);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

TEST(StoppedRun, CtrlCDuringTheCopySaysWhichPartitionsAreFormatted) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "e2fsck", "fsck.fat"}));
  test::TempDir dir("stopped");
  const std::string folder = dir.path() + "/files";
  make_files(folder);
  const std::string image = dir.path() + "/disk.img";
  test::CliProcess run({"format", "--image", image, "--size", "1200M", "--yes", "--settings", dir.path() + "/s.ini",
                        "--partitions", "fat32:ONE,fat32:FILES,ext2:THREE", "--content", "2=" + folder});
  ASSERT_TRUE(signal_when(run, "Formatting Partition 2 FAT32 (FILES) ...", SIGINT)) << run.output_so_far();
  EXPECT_EQ(run.wait(), 130) << run.output();
  const std::string& out = run.output();
  EXPECT_NE(out.find("Stopping at the next safe point ...\n"), std::string::npos) << out;
  // Stopped within the copy, or right after it: what it says is what is on the disk.
  int formatted = -1;
  for (int k : {1, 2}) {
    if (out.find(cancelled_partway_text(k, 3) + "\n") != std::string::npos) formatted = k;
  }
  ASSERT_NE(formatted, -1) << out;
  EXPECT_EQ(out.find("successfully formatted"), std::string::npos) << out;
  const std::vector<test::CheckedPartition> checked = test::check_partitions(image, 512);
  ASSERT_EQ(checked.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    if (k < formatted) {
      EXPECT_EQ(checked[k].checker_exit, 0) << "partition " << k + 1 << "\n" << checked[k].checker_output;
    } else {
      EXPECT_NE(checked[k].checker_exit, 0) << "partition " << k + 1 << " reads as formatted";
    }
  }
}

// SIGTERM while a batch copies: every run stops at its next safe point and
// says so, the batch says it is stopping once, sums up, and exits 130.
TEST(StoppedRun, SigtermStopsEveryRunOfABatch) {
  test::TempDir dir("stoppedbatch");
  const std::string folder = dir.path() + "/files";
  make_files(folder);
  const std::string images[] = {dir.path() + "/a.img", dir.path() + "/b.img"};
  for (const std::string& image : images) {
    { std::ofstream create(image); }
    std::filesystem::resize_file(image, 1200ull << 20);
  }
  test::CliProcess run({"format", "--image", images[0], "--image", images[1], "--yes", "--settings",
                        dir.path() + "/s.ini", "--partitions", "fat32:ONE,fat32:FILES,ext2:THREE", "--content",
                        "2=" + folder});
  ASSERT_TRUE(signal_when(run, ": Formatting Partition 2 FAT32 (FILES) ...", SIGTERM)) << run.output_so_far();
  EXPECT_EQ(run.wait(), 130) << run.output();
  const std::string& out = run.output();
  const std::size_t stopping = out.find("Stopping at the next safe point ...\n");
  EXPECT_NE(stopping, std::string::npos) << out;
  EXPECT_EQ(out.find("Stopping at the next safe point", stopping + 1), std::string::npos) << "said once";
  for (const std::string& image : images) {
    const std::size_t cancelled = out.find(image + ": Format cancelled.");
    EXPECT_NE(cancelled, std::string::npos) << image << "\n" << out;
    EXPECT_LT(stopping, cancelled) << "the stop is told before the runs end\n" << out;
  }
  EXPECT_NE(out.find("0 of 2 disks formatted."), std::string::npos) << out;
  EXPECT_EQ(out.find("successfully formatted"), std::string::npos) << out;
}

}  // namespace
}  // namespace kelvorn
