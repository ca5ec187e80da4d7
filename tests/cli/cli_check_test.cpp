// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli check and the capacity options of format, over in-process disks:
// exit status, texts, the stored setting, and a disk left as found.
#include <gtest/gtest.h>

#include <fstream>

#include "os/disk_namespace.h"
#include "tests/cli/image_checks.h"
#include "tests/support/counterfeit_device.h"
#include "tests/support/fault_device.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

using test::CliRun;
using test::run_cli;

constexpr std::uint64_t kGiB = 1ull << 30;

// Drive 1 an image-like memory disk, drive 2 a counterfeit block device
// (claims 8 GiB, holds 1 GiB, writes wrap), drive 3 a genuine 2 GiB one.
struct CheckDisks {
  MemoryDevice image{kGiB};
  CounterfeitDevice counterfeit{8 * kGiB, kGiB, CounterfeitKind::Wrap, 512, "sdy", true};
  CounterfeitDevice genuine{2 * kGiB, 2 * kGiB, CounterfeitKind::Wrap, 512, "sdz", true};
  // One script is shared by the three wrappers made below. No test in this file arms it, so the
  // disks behave as their device classes define.
  FaultScript script;
  // Each open wraps the same long-lived device in a new FaultDevice, so what a run writes stays in
  // the struct and can be examined afterwards. The lambda holds `this`, so a CheckDisks must stay
  // in place while its source is in use. Other numbers give nullptr, which is how "check 9" finds
  // no disk.
  DiskSource source{[this](int n, bool) -> std::unique_ptr<DiskDevice> {
    if (n == 1) return std::make_unique<FaultDevice>(image, script);
    if (n == 2) return std::make_unique<FaultDevice>(counterfeit, script);
    if (n == 3) return std::make_unique<FaultDevice>(genuine, script);
    return nullptr;
  }};
};

TEST(CliCheck, UsageErrors) {
  CheckDisks disks;
  const std::vector<std::vector<std::string>> cases = {
      {"check"}, {"check", "2", "3"}, {"check", "--device", "/dev/null", "2"}, {"check", "x"}, {"check", "9"},
      {"check", "1"},  // an image: nothing to check
      {"format", "2", "--yes", "--no-capacity-check", "--fit-real-size"},
  };
  for (const auto& args : cases) {
    const CliRun run = run_cli(disks.source, args);
    EXPECT_EQ(run.status, 2) << args.size() << ": " << run.err;
    // Refusals go to the error stream; standard output must stay empty.
    EXPECT_EQ(run.out, "");
  }
}

TEST(CliCheck, TellsTheRealCapacityAndLeavesTheDiskAsFound) {
  CheckDisks disks;
  CliRun run = run_cli(disks.source, {"check", "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Real capacity:     2.00 GB (2147483648 bytes)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Disk 3 holds the capacity it reports.\n"), std::string::npos) << run.out;
  // Compared whole, so a warning added on a genuine disk would fail here too.
  EXPECT_EQ(run.err, "Checking the capacity of Disk 3 ...\n");

  run = run_cli(disks.source, {"check", "2"});
  EXPECT_EQ(run.status, 1) << run.err;
  // Both figures are 8 GiB: 8589934592 bytes is 8.00 in units of 2^30 and 8.59 in units of 10^9.
  EXPECT_NE(run.out.find("Disk 2 reports 8.00 GB (8.59 GB as sold) but holds only 1.00 GB!\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Probe blocks:"), std::string::npos) << run.out;
  // A result equal to the end of the range means no byte in it differs. Writes past 1 GiB wrap
  // into this storage, so probe blocks that were not put back would show up here.
  EXPECT_EQ(disks.counterfeit.storage().first_changed(0, kGiB), kGiB);
}

TEST(CliCheck, FormatRefusesFitsOrLeavesTheCheckAsAskedAndStored) {
  test::TempDir dir;
  const std::string off = dir.path() + "/off.ini", none = dir.path() + "/none.ini";
  // The temporary stream closes at the end of the statement, so the file is complete before a run
  // reads it. The test never creates none.ini, which stands for having no stored setting.
  std::ofstream(off) << "[Settings]\nCapacityCheck=0\n";
  struct Case {
    const char* name;
    std::string settings;
    std::vector<std::string> more;
    int status;
    const char* first_message;  // the first line of the run's last message
  };
  const Case cases[] = {
      {"default", none, {}, 1, "Disk 2 reports 8.00 GB (8.59 GB as sold) but holds only 1.00 GB!"},
      {"--fit-real-size", none, {"--fit-real-size"}, 0, "USB Stick successfully formatted"},
      {"--no-capacity-check", none, {"--no-capacity-check"}, 1, "can't verify Disk 2"},
      {"stored off", off, {}, 1, "can't verify Disk 2"},
      {"stored off, --fit-real-size", off, {"--fit-real-size"}, 0, "USB Stick successfully formatted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A successful format changes the disk, so each case needs new ones.
    CheckDisks disks;
    std::vector<std::string> args = {"format", "2", "--yes", "--settings", c.settings, "--partitions",
                                     "fat32:A,ext2:B,ext2:C"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const CliRun run = run_cli(disks.source, args);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string all = run.out + run.err;
    EXPECT_NE(all.find(c.first_message), std::string::npos) << all;
    // Picks out the "default" case. The "can't verify" cases also exit with 1, but they got past
    // the capacity check, so an unchanged disk can't be expected of them.
    if (c.status == 1 && std::string(c.first_message).find("reports") != std::string::npos) {
      EXPECT_NE(run.err.find("\nData past its first 1.00 GB is lost: return the stick, or give --fit-real-size"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(disks.counterfeit.storage().first_changed(0, kGiB), kGiB);
    }
  }
}

}  // namespace
}  // namespace kelvorn
