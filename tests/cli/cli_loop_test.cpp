// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli on a real block device (a loop device, as root): a filesystem of
// the disk that was mounted before the run is unmounted first, the kernel shows
// the new partitions afterwards, and every ext2 partition mounts.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <fstream>

#include "os/linux/disk_enumeration.h"
#include "tests/cli/image_checks.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

TEST(CliLoop, FormatsABlockDeviceTheKernelThenShows) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices());
  if (!test::have_tool("sfdisk") || !test::have_tool("mount") || !test::have_tool("fsck.fat")) {
    GTEST_SKIP() << "needs sfdisk, mount and fsck.fat";
  }
  test::TempImage image(512ull << 20, "loopdisk");
  test::LoopDevice loop(image.path());
  ASSERT_FALSE(loop.device().empty());
  const std::string name = loop.name();
  test::TempDir dir("cliloop");
  const std::string settings = dir.path() + "/s.ini";
  auto format = [&](const std::string& partitions) {
    return test::run_cli(DiskSource::system(), {"format", "--device", loop.device(), "--all", "--yes", "--settings",
                                                settings, "--partitions", partitions});
  };

  // A first run, and its ext2 partition mounted as the system would.
  test::CliRun run = format("fat32:OLD,ext2:OLDDATA");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string old_mount = dir.path() + "/old";
  std::filesystem::create_directory(old_mount);
  test::CommandResult mounted = test::run_command({"mount", "-t", "ext2", "/dev/" + name + "p2", old_mount});
  ASSERT_EQ(mounted.exit_code, 0) << mounted.output;
  std::ofstream(old_mount + "/file") << "old data";

  run = format("ext2:A,fat32:B,ext2:C,ext2:D,fat32:E");
  bool still_mounted = test::mounted_at(old_mount);
  if (still_mounted) umount2(old_mount.c_str(), 0);
  EXPECT_FALSE(still_mounted) << "the mounted filesystem was not unmounted";
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "USB Stick successfully formatted\n");

  // The kernel's partitions are the new table's: three primaries, the extended stub, two logical ones.
  std::vector<test::DumpedPartition> table = test::sfdisk_partitions(loop.device(), 512);
  ASSERT_EQ(table.size(), 6u);
  for (const test::DumpedPartition& part : table) {
    std::string sys = "/sys/block/" + name + "/" + name + "p" + std::to_string(part.number);
    EXPECT_EQ(read_sysfs(sys + "/start"), std::to_string(part.start)) << part.number;
    if (part.type != 0x05) {
      EXPECT_EQ(read_sysfs(sys + "/size"), std::to_string(part.size)) << part.number;
    }
  }
  EXPECT_TRUE(read_sysfs("/sys/block/" + name + "/" + name + "p7/start").empty()) << "a stale partition";

  // Every ext2 partition mounts; every FAT32 one passes the checker.
  for (const test::DumpedPartition& part : table) {
    std::string device = "/dev/" + name + "p" + std::to_string(part.number);
    if (part.type == 0x83) {
      std::string point = dir.path() + "/m" + std::to_string(part.number);
      std::filesystem::create_directory(point);
      test::CommandResult r = test::run_command({"mount", "-t", "ext2", device, point});
      EXPECT_EQ(r.exit_code, 0) << device << ": " << r.output;
      EXPECT_TRUE(std::filesystem::exists(point + "/lost+found")) << device;
      if (r.exit_code == 0) umount2(point.c_str(), 0);
    } else if (part.type == 0x0B) {
      test::CommandResult r = test::run_command({"fsck.fat", "-n", device});
      EXPECT_EQ(r.exit_code, 0) << device << ": " << r.output;
    }
  }
}

}  // namespace
}  // namespace kelvorn
