// SPDX-License-Identifier: GPL-3.0-or-later
// Two runs in one process at the same time, each on its own disk through its
// own session: nothing is shared between them, and both disks come out whole.
// And the same plan on the same size twice under SOURCE_DATE_EPOCH gives the
// same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "job/format_job.h"
#include "os/image_device.h"
#include "tests/support/image_partitions.h"
#include "tests/support/recording_host.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;

DiskTarget image_disk(const std::string& path, int drive_number) {
  return {DiskSource::image_file(path, 512, drive_number), drive_number};
}

PartitionPlan mixed_plan(int count) {
  PartitionPlan plan;
  plan.count = count;
  for (int k = 0; k < count; ++k) {
    plan.types[k] = k % 3 == 0 ? kTypeFat32 : kTypeExt2;
    plan.labels[k] = "P" + std::to_string(k + 1);
  }
  return plan;
}

struct JobRun {
  test::RecordingHost host;
  RunResult result;
  PartitionPlan plan;
};

void expect_clean(const std::string& image, int partitions) {
  std::vector<test::CheckedPartition> checked = test::check_partitions(image, 512);
  ASSERT_EQ(static_cast<int>(checked.size()), partitions) << image;
  for (const test::CheckedPartition& c : checked) {
    EXPECT_EQ(c.checker_exit, 0) << image << " partition " << c.table.number << "\n" << c.checker_output;
  }
}

TEST(ParallelSessions, TwoDisksFormattedAtOnceFromTwoThreads) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "e2fsck", "fsck.fat"}));
  test::TempImage first(3 * 1024 * kMiB, "parallel-a"), second(5 * 1024 * kMiB, "parallel-b");
  JobRun a, b;
  a.plan = PartitionPlan{};  // the default plan: FAT32 SWAP, ext2 KOLU1 to KOLU3
  b.plan = mixed_plan(8);
  std::thread one([&] { a.result = run_format_job(a.host, a.plan, image_disk(first.path(), 1)); });
  std::thread two([&] { b.result = run_format_job(b.host, b.plan, image_disk(second.path(), 2)); });
  one.join();
  two.join();
  EXPECT_EQ(a.result.outcome, JobOutcome::Formatted);
  EXPECT_EQ(b.result.outcome, JobOutcome::Formatted);
  ASSERT_EQ(a.host.questions().size(), 1u);
  ASSERT_EQ(b.host.questions().size(), 1u);
  EXPECT_NE(a.host.questions()[0].find("Disk 1 "), std::string::npos);
  EXPECT_NE(b.host.questions()[0].find("Disk 2 "), std::string::npos);
  expect_clean(first.path(), 4);
  expect_clean(second.path(), 8);
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Formats a fresh image of `size` at `path` with the plan and returns its bytes.
std::string format_fresh(const std::string& path, std::uint64_t size, const PartitionPlan& plan, const Seams& seams) {
  std::filesystem::remove(path);
  std::ofstream(path).close();
  std::filesystem::resize_file(path, size);
  JobRun run;
  run.plan = plan;
  DiskTarget disk = image_disk(path, 0);
  disk.seams = seams;
  run.result = run_format_job(run.host, run.plan, disk);
  EXPECT_EQ(run.result.outcome, JobOutcome::Formatted);
  return file_bytes(path);
}

// The seams main() makes of an environment where SOURCE_DATE_EPOCH is `epoch` (null: not set).
Seams seams_under(const char* epoch) {
  return read_run_context([epoch](const char* name) {
           return std::string(name) == kSourceDateEpochVariable ? epoch : nullptr;
         }).seams;
}

TEST(Reproducible, SameEpochSameBytesWithoutItTheIdsDiffer) {
  const PartitionPlan plan = mixed_plan(5);
  const std::uint64_t size = 320 * kMiB;
  test::TempDir dir("reproducible");
  const std::string image = dir.path() + "/stick.img", other = dir.path() + "/other.img";
  std::string first, second, beside;
  const Seams epoch = seams_under("1767225600");
  first = format_fresh(image, size, plan, epoch);
  second = format_fresh(image, size, plan, epoch);
  beside = format_fresh(other, size, plan, epoch);
  ASSERT_EQ(first.size(), size);
  EXPECT_TRUE(first == second) << "two runs under one SOURCE_DATE_EPOCH differ";
  // Another image of the run differs in its disk signature (bytes 440-443) alone.
  ASSERT_EQ(beside.size(), size);
  EXPECT_NE(beside.substr(440, 4), first.substr(440, 4));
  EXPECT_TRUE(beside.substr(0, 440) == first.substr(0, 440) && beside.substr(444) == first.substr(444));

  const Seams no_epoch = seams_under(nullptr);
  const std::string third = format_fresh(image, size, plan, no_epoch), fourth = format_fresh(image, size, plan, no_epoch);
  EXPECT_FALSE(third == fourth) << "without SOURCE_DATE_EPOCH the file systems' UUIDs must differ run to run";
}

}  // namespace
}  // namespace kelvorn
