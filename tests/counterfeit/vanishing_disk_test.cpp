// SPDX-License-Identifier: GPL-3.0-or-later
// A stick pulled out mid-run (the FUSE server behind a loop device ends after
// some bytes written, or every request starts failing): the run ends with a
// message naming the device and no success, and the next run on another disk
// in the same program works.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/cli/image_checks.h"
#include "tests/support/fuse_disk.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;

TEST(VanishingDisk, APulledStickEndsTheRunWithItsMessageAndTheNextRunWorks) {
  // During the capacity check, then later and later in the run.
  for (std::uint64_t vanish_after : {kMiB / 2, 2 * kMiB, 4 * kMiB, 12 * kMiB}) {
    SCOPED_TRACE("vanishes after " + std::to_string(vanish_after >> 20) + " MiB");
    test::FuseDisk pulled(1024 * kMiB, 1024 * kMiB, CounterfeitKind::Wrap, 512, vanish_after);
    if (!pulled.unavailable().empty()) GTEST_SKIP() << pulled.unavailable();
    const auto start = std::chrono::steady_clock::now();
    const test::CliRun run = test::run_cli(
        DiskSource::system(),
        {"format", "--device", pulled.device(), "--all", "--yes", "--settings", "/nonexistent/kelvorn-test.ini"});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("the run on the pulled stick ended after %.2f s:\n%s", took.count(),
                run.err.substr(run.err.find("Checking the capacity")).c_str());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(pulled.device()), std::string::npos) << run.err;
    EXPECT_TRUE(pulled.ended_within(std::chrono::seconds(10)));

    test::FuseDisk next(512 * kMiB, 512 * kMiB, CounterfeitKind::Wrap);
    ASSERT_TRUE(next.unavailable().empty()) << next.unavailable();
    const test::CliRun again =
        test::run_cli(DiskSource::system(), {"format", "--device", next.device(), "--all", "--yes", "--settings",
                                             "/nonexistent/kelvorn-test.ini", "--partitions", "fat32:A,ext2:B"});
    EXPECT_EQ(again.status, 0) << again.err;
  }
}

TEST(VanishingDisk, ADiskWhoseRequestsAllFailIsNoSuccess) {
  test::FuseDisk disk(512 * kMiB, 512 * kMiB, CounterfeitKind::Wrap);
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  disk.fail_all_io();
  const test::CliRun run = test::run_cli(DiskSource::system(), {"format", "--device", disk.device(), "--all", "--yes",
                                                                "--settings", "/nonexistent/kelvorn-test.ini"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(disk.device()), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kelvorn
