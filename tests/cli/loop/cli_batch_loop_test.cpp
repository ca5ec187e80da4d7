// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli format on three loop devices in one call (as root), each with a
// partition mounted before the run: every one is unmounted, formatted, and its
// partitions pass the checkers on the kernel's partition devices.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/cli/image_checks.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

// Formats three loop devices twice, each time in a single command line call, with a file system of
// the first layout still mounted when the second call starts. The first run gives each device an
// ext2 partition to mount and write to; the second must unmount all three, report three disks
// formatted and leave three partitions on each. The checkers then read those partitions through
// the kernel's own device nodes.
TEST(CliBatchLoop, ThreeLoopDevicesWithMountedPartitionsInOneCall) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices());
  for (const char* tool : {"sfdisk", "mount", "fsck.fat", "e2fsck"}) {
    if (!test::have_tool(tool)) GTEST_SKIP() << "needs " << tool;
  }
  std::vector<std::unique_ptr<test::TempImage>> images;
  // Declared after images, so the loop devices are destroyed before the images behind them.
  std::vector<std::unique_ptr<test::LoopDevice>> loops;
  for (int k = 0; k < 3; ++k) {
    // The sizes differ: 256, 384 and 512 MiB.
    images.push_back(std::make_unique<test::TempImage>((256ull + 128 * k) << 20, "batchloop"));
    loops.push_back(std::make_unique<test::LoopDevice>(images.back()->path()));
    ASSERT_FALSE(loops.back()->device().empty()) << "no free loop device";
  }
  test::TempDir dir("clibatchloop");
  auto format = [&](const std::string& partitions) {
    std::vector<std::string> args = {"format", "--all", "--yes", "--settings", dir.path() + "/s.ini",
                                     "--partitions", partitions};
    for (const auto& loop : loops) args.insert(args.end(), {"--device", loop->device()});
    return test::run_cli(DiskSource::system(), args);
  };

  test::CliRun run = format("fat32:OLD,ext2:OLDDATA");
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  std::vector<std::string> points;
  for (const auto& loop : loops) {
    points.push_back(dir.path() + "/" + loop->name());
    std::filesystem::create_directory(points.back());
    // p2 is the ext2 partition, OLDDATA, of the first layout.
    test::CommandResult mounted = test::run_command({"mount", "-t", "ext2", loop->device() + "p2", points.back()});
    ASSERT_EQ(mounted.exit_code, 0) << mounted.output;
    std::ofstream(points.back() + "/file") << "old data";
  }

  run = format("ext2:A,fat32:B,ext2:C");
  // The mounts are looked at before the run's status is asserted: a failed run ends the test
  // there, and a mount left behind would still sit inside dir when it is cleaned up.
  for (const std::string& point : points) {
    const bool still_mounted = test::mounted_at(point);
    if (still_mounted) umount2(point.c_str(), 0);
    EXPECT_FALSE(still_mounted) << point << " was not unmounted";
  }
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("3 of 3 disks formatted."), std::string::npos) << run.out;

  for (const auto& loop : loops) {
    std::vector<test::DumpedPartition> table = test::sfdisk_partitions(loop->device(), 512);
    ASSERT_EQ(table.size(), 3u) << loop->device();
    for (const test::DumpedPartition& part : table) {
      const std::string device = loop->device() + "p" + std::to_string(part.number);
      // Type 0x83 is a Linux partition, here ext2; the other one is FAT32. With -n both checkers
      // only report and change nothing, and -f makes e2fsck check even a file system marked clean.
      test::CommandResult r = part.type == 0x83 ? test::run_command({"e2fsck", "-fn", device})
                                                : test::run_command({"fsck.fat", "-n", device});
      EXPECT_EQ(r.exit_code, 0) << device << ": " << r.output;
    }
  }
}

}  // namespace
}  // namespace kelvorn
