// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli on a stick at a USB 3 stick's speed (a FUSE-served file on a
// loop device, with no zeroing request, so that zeros are read first and
// written only where the stick does not hold them yet), as users find sticks:
// new (reading as zeros), formatted before by the standard tools with a
// layout of their own, and full of old data. Every partition the run made
// passes its checker, read from the medium, on each of them.
#include <gtest/gtest.h>

#include "tests/cli/image_checks.h"
#include "tests/support/fuse_disk.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

enum class Stick { New, FormattedBefore, OldData };

TEST(StickKinds, EveryKindOfStickFormatsCleanForTheCheckers) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk", "fsck.fat", "fsck.exfat", "e2fsck", "mke2fs", "blockdev"}));
  for (Stick kind : {Stick::New, Stick::FormattedBefore, Stick::OldData}) {
    SCOPED_TRACE(kind == Stick::New ? "new" : kind == Stick::FormattedBefore ? "formatted before" : "old data");
    test::FuseDiskOptions options;
    options.stick = test::usb3_stick();
    options.old_data = kind == Stick::OldData;
    test::FuseDisk disk(1 * kGiB, 1 * kGiB, CounterfeitKind::Wrap, options);
    if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
    if (kind == Stick::FormattedBefore) {
      ASSERT_EQ(test::run_command({"mke2fs", "-q", "-F", "-t", "ext2", disk.device()}).exit_code, 0);
    }
    const test::CliRun run =
        test::run_cli(DiskSource::system(), {"format", "--device", disk.device(), "--all", "--yes", "--settings",
                                             "/nonexistent/kelvorn-test.ini", "--partitions",
                                             "fat32:BOOT,ext2:DATA,exfat:MORE"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "USB Stick successfully formatted\n");
    EXPECT_GT(disk.stick_figures().reads, 0u);

    const std::vector<test::DumpedPartition> table = test::sfdisk_partitions(disk.device(), 512);
    ASSERT_EQ(table.size(), 3u);
    for (const test::DumpedPartition& part : table) {
      const std::string device = disk.device() + "p" + std::to_string(part.number);
      test::run_command({"blockdev", "--flushbufs", device});
      const char* checker = part.type == 0x83 ? "e2fsck" : part.type == 0x07 ? "fsck.exfat" : "fsck.fat";
      const test::CommandResult r = part.type == 0x83 ? test::run_command({"e2fsck", "-fn", device})
                                                      : test::run_command({checker, "-n", device});
      EXPECT_EQ(r.exit_code, 0) << checker << " " << device << ": " << r.output;
    }
  }
}

}  // namespace
}  // namespace kelvorn
