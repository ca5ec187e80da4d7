// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli on block devices that report more than they hold (a FUSE-served
// file that wraps or drops past its real size, on a loop device): refused with
// the real size and left as found, fitted to the real size on request, caught
// by the verification when the check is off; a genuine one formats.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <regex>

#include "tests/cli/image_checks.h"
#include "tests/support/content_digest.h"
#include "tests/support/fuse_disk.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20, kGiB = 1ull << 30;

// Old contents the check must leave in place: random MiBs at the start, the
// middle and the end of the real storage.
void fill_backing(const std::string& path, std::uint64_t real) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::mt19937_64 random(real);
  std::vector<std::uint64_t> chunk(kMiB / 8);
  for (std::uint64_t at : {std::uint64_t{0}, kMiB, real / 2, real - kMiB}) {
    for (auto& word : chunk) word = random();
    ASSERT_EQ(pwrite(fd, chunk.data(), kMiB, static_cast<off_t>(at)), static_cast<ssize_t>(kMiB));
  }
  ::close(fd);
}

// The Y of "Disk N reports X GB (Z GB as sold) but holds only Y GB!" (or
// "Y MB!") in bytes, GB and MB being 2^30 and 2^20 bytes; 0 when absent.
double held_bytes(const std::string& err) {
  std::smatch m;
  const std::regex refusal("Disk [0-9]+ reports [0-9.]+ GB(?: \\([0-9.]+ GB as sold\\))? but holds only ([0-9.]+) (GB|MB)!");
  if (!std::regex_search(err, m, refusal)) return 0;
  return std::stod(m[1]) * (m[2] == "GB" ? 1073741824.0 : 1048576.0);
}

test::CliRun format(const test::FuseDisk& disk, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"format", "--device", disk.device(), "--all", "--yes", "--settings",
                                   "/nonexistent/kelvorn-test.ini", "--partitions", "fat32:BOOT,ext2:DATA"};
  args.insert(args.end(), more.begin(), more.end());
  return test::run_cli(DiskSource::system(), args);
}

struct Case {
  std::uint64_t claimed, real;
  CounterfeitKind kind;
  std::uint32_t sector;
};

TEST(CounterfeitLoop, ALyingDiskIsRefusedWithItsRealSizeAndLeftAsFound) {
  const Case cases[] = {
      {8 * kGiB, 1 * kGiB, CounterfeitKind::Wrap, 512},      {8 * kGiB, 1 * kGiB, CounterfeitKind::Drop, 4096},
      {64 * kGiB, 7680 * kMiB, CounterfeitKind::Wrap, 4096}, {64 * kGiB, 7680 * kMiB, CounterfeitKind::Drop, 512},
      {2048 * kGiB, 16 * kGiB, CounterfeitKind::Wrap, 512},  {2048 * kGiB, 16 * kGiB, CounterfeitKind::Drop, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.claimed >> 20) + " MiB claimed, " + std::to_string(c.real >> 20) + " MiB real, " +
                 (c.kind == CounterfeitKind::Wrap ? "wrap" : "drop") + ", sector " + std::to_string(c.sector));
    test::FuseDisk disk(c.claimed, c.real, c.kind, c.sector);
    if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
    fill_backing(disk.backing(), c.real);
    const std::string before = test::content_digest(disk.backing());

    const test::CliRun run = format(disk);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    const double held = held_bytes(run.err);
    EXPECT_LE(held, static_cast<double>(c.real) * 1.0001) << run.err;
    EXPECT_GE(held, static_cast<double>(c.real) * 0.99) << run.err;
    EXPECT_NE(run.err.find("--fit-real-size"), std::string::npos) << run.err;
    EXPECT_EQ(test::content_digest(disk.backing()), before) << "the disk was not left as found";

    const test::CliRun check = test::run_cli(DiskSource::system(), {"check", "--device", disk.device(), "--all"});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(held_bytes(check.out), held) << check.out;
    EXPECT_EQ(test::content_digest(disk.backing()), before) << "check did not leave the disk as found";
  }
}

// A controller cache that answers reads of the last 4 or 32 MiB written, and
// writes that wrap at a period that is not a power of two: the check still
// finds the real size and leaves every byte as it was, and a format run is
// refused before the table. A genuine stick with a cache is not called
// counterfeit.
TEST(CounterfeitLoop, ACacheOrAnOddPeriodDoesNotHideALyingDisk) {
  struct CachedCase {
    std::uint64_t claimed, real;
    CounterfeitKind kind;
    std::uint32_t sector;
    std::uint64_t cache;
  };
  const CachedCase cases[] = {
      {8 * kGiB, 1 * kGiB, CounterfeitKind::Wrap, 512, 4 * kMiB},
      {8 * kGiB, 1 * kGiB, CounterfeitKind::Wrap, 4096, 32 * kMiB},
      {8 * kGiB, 1 * kGiB, CounterfeitKind::Drop, 4096, 4 * kMiB},
      {16 * kGiB, 2 * kGiB, CounterfeitKind::Drop, 512, 32 * kMiB},
      // The largest cache the check defeats: its push-out, all of it.
      {8 * kGiB, 1 * kGiB, CounterfeitKind::Drop, 512, 64 * kMiB},
      {8 * kGiB, 1 * kGiB, CounterfeitKind::Wrap, 4096, 64 * kMiB},
      {2 * kGiB, 1 * kGiB + 1 * kMiB, CounterfeitKind::Wrap, 512, 0},
      {2 * kGiB, 1 * kGiB + 2 * kMiB, CounterfeitKind::Wrap, 4096, 4 * kMiB},
      {2 * kGiB, 1 * kGiB + 5 * kMiB, CounterfeitKind::Wrap, 512, 0},
      {2 * kGiB, 1 * kGiB + 17 * kMiB, CounterfeitKind::Wrap, 512, 32 * kMiB},
      {2 * kGiB, 1 * kGiB + 100 * kMiB, CounterfeitKind::Wrap, 4096, 0},
      {2 * kGiB, 1 * kGiB + 333 * kMiB, CounterfeitKind::Wrap, 512, 0},
      {4 * kGiB, 4 * kGiB, CounterfeitKind::Wrap, 512, 32 * kMiB},  // genuine
  };
  for (const CachedCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.claimed >> 20) + " MiB claimed, " + std::to_string(c.real >> 20) + " MiB real, " +
                 (c.kind == CounterfeitKind::Wrap ? "wrap" : "drop") + ", sector " + std::to_string(c.sector) +
                 ", cache " + std::to_string(c.cache >> 20) + " MiB");
    test::FuseDisk disk(c.claimed, c.real, c.kind, {.sector_size = c.sector, .cache_bytes = c.cache});
    if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
    fill_backing(disk.backing(), c.real);
    const std::string before = test::content_digest(disk.backing());
    const bool genuine = c.claimed == c.real;

    const test::CliRun check = test::run_cli(DiskSource::system(), {"check", "--device", disk.device(), "--all"});
    EXPECT_EQ(check.status, genuine ? 0 : 1) << check.out << check.err;
    EXPECT_EQ(test::content_digest(disk.backing()), before) << "check did not leave the disk as found";
    if (genuine) {
      EXPECT_NE(check.out.find("holds the capacity it reports"), std::string::npos) << check.out;
      continue;
    }
    const double held = held_bytes(check.out);
    EXPECT_LE(held, static_cast<double>(c.real) * 1.02) << check.out;
    EXPECT_GE(held, static_cast<double>(c.real) * 0.98) << check.out;

    const test::CliRun run = format(disk);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("successfully"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--fit-real-size"), std::string::npos) << run.err;
    EXPECT_EQ(test::content_digest(disk.backing()), before) << "the refused run did not leave the disk as found";
  }
}

// Lying disks the check cannot see through: a cache larger than the check
// pushes out answers every marker. The run's read-back, past the larger cache
// it pushes out after the run's own writes, sees what the lie did to the new
// file systems: never a success.
TEST(CounterfeitLoop, ALieTheCheckMissesFailsTheVerification) {
  struct MissedCase {
    std::uint64_t claimed, real, cache;
    CounterfeitKind kind;
  };
  const MissedCase cases[] = {
      {8 * kGiB, 1 * kGiB, 96 * kMiB, CounterfeitKind::Drop},
      {8 * kGiB, 2 * kGiB, 128 * kMiB, CounterfeitKind::Drop},
  };
  for (const MissedCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.claimed >> 20) + " MiB claimed, " + std::to_string(c.real >> 20) + " MiB real, " +
                 "cache " + std::to_string(c.cache >> 20) + " MiB");
    test::FuseDisk disk(c.claimed, c.real, c.kind, {.cache_bytes = c.cache});
    if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
    const test::CliRun run = format(disk);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(std::regex_search(run.err, std::regex("can't verify Disk [0-9]+\nsector [0-9]+ reads back"))) << run.err;
  }
}

// Every partition of the disk passes its checker, read from the medium.
void expect_partitions_pass(const test::FuseDisk& disk, std::uint32_t sector, std::uint64_t real) {
  const std::vector<test::DumpedPartition> table = test::sfdisk_partitions(disk.device(), sector);
  ASSERT_EQ(table.size(), 2u);
  for (const test::DumpedPartition& part : table) {
    EXPECT_LE((part.start + part.size) * sector, real) << "partition " << part.number << " ends past the real size";
    const std::string device = disk.device() + "p" + std::to_string(part.number);
    test::run_command({"blockdev", "--flushbufs", device});
    const test::CommandResult r = part.type == 0x83 ? test::run_command({"e2fsck", "-fn", device})
                                                    : test::run_command({"fsck.fat", "-n", device});
    EXPECT_EQ(r.exit_code, 0) << device << ": " << r.output;
  }
}

TEST(CounterfeitLoop, FittedToTheRealSizeAndGenuineDisksFormatAndPassTheCheckers) {
  if (!test::have_image_checkers()) GTEST_SKIP() << "needs sfdisk, fsck.fat, e2fsck and blkid";
  const Case cases[] = {
      {8 * kGiB, 1 * kGiB, CounterfeitKind::Wrap, 512},
      {8 * kGiB, 1 * kGiB, CounterfeitKind::Drop, 4096},
      {4 * kGiB, 4 * kGiB, CounterfeitKind::Wrap, 512},  // genuine
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.claimed >> 20) + " MiB claimed, " + std::to_string(c.real >> 20) + " MiB real, " +
                 std::to_string(c.sector) + "-byte sectors");
    test::FuseDisk disk(c.claimed, c.real, c.kind, c.sector);
    if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
    const bool genuine = c.claimed == c.real;
    const test::CliRun run = genuine ? format(disk) : format(disk, {"--fit-real-size"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "USB Stick successfully formatted\n");
    expect_partitions_pass(disk, c.sector, c.real);
    if (genuine) {
      const test::CliRun check = test::run_cli(DiskSource::system(), {"check", "--device", disk.device(), "--all"});
      EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
  }
}

TEST(CounterfeitLoop, CheckOnAGenuineDiskExitsZeroAndLeavesItAsFound) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices());
  test::TempImage image(32 * kGiB, "genuine");
  fill_backing(image.path(), 32 * kGiB);
  const std::string before = test::content_digest(image.path());
  test::LoopDevice loop(image.path());
  ASSERT_FALSE(loop.device().empty());
  const test::CliRun check = test::run_cli(DiskSource::system(), {"check", "--device", loop.device(), "--all"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("holds the capacity it reports"), std::string::npos) << check.out;
  EXPECT_EQ(test::content_digest(image.path()), before);
}

// With the check off, the verification after the hand-back reads what the
// disk really kept: never a success.
TEST(CounterfeitLoop, UncheckedALyingDiskFailsTheVerification) {
  for (CounterfeitKind kind : {CounterfeitKind::Wrap, CounterfeitKind::Drop}) {
    test::FuseDisk disk(8 * kGiB, 1 * kGiB, kind);
    if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
    const test::CliRun run = format(disk, {"--no-capacity-check"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(std::regex_search(run.err, std::regex("can't verify Disk [0-9]+\nsector [0-9]+ reads back"))) << run.err;
  }
}

}  // namespace
}  // namespace kelvorn
