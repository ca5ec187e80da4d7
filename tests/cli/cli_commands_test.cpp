// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli list and plan, and format by drive number over memory disks:
// the disk list's texts and filter, the stored plan shared with the desktop
// program, an unknown drive number, and a failing partition's exit status.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "disk/plan.h"
#include "settings/settings_store.h"
#include "os/disk_namespace.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/cli/image_checks.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

using test::CliRun;
using test::run_cli;

// Drives 1 (removable, exactly 1 GiB), 4 (fixed, 40 GiB) and 6 (removable, 1 GiB and a sector).
struct ThreeDisks {
  // Drive 6 is one sector larger than drive 1, yet both must be listed as 1.00 GB.
  MemoryDevice one{1ull << 30}, four{40ull << 30, 512, false}, six{(1ull << 30) + 512};
  // Shared by the wrappers of all three drives. A test arms it before its run to make device
  // operations fail.
  FaultScript script;
  // The devices outlive the wrappers made here, so a second run on the same ThreeDisks sees what
  // the first one wrote. The gaps at 2, 3 and 5 return nullptr, so the list has to go on past
  // missing numbers to reach drives 4 and 6.
  DiskSource source{[this](int n, bool) -> std::unique_ptr<DiskDevice> {
    if (n == 1) return std::make_unique<FaultDevice>(one, script);
    if (n == 4) return std::make_unique<FaultDevice>(four, script);
    if (n == 6) return std::make_unique<FaultDevice>(six, script);
    return nullptr;
  }};
};

TEST(CliList, ShowsTheDiskListTexts) {
  ThreeDisks disks;
  CliRun run = run_cli(disks.source, {"list"});
  EXPECT_EQ(run.status, 0);
  // Without --all the fixed drive 4 is left out and the kind isn't shown; with it, each line also
  // says removable or fixed.
  EXPECT_EQ(run.out, "Disk 1 (1.00 GB)\nDisk 6 (1.00 GB)\n");
  run = run_cli(disks.source, {"list", "--all"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Disk 1 (1.00 GB)  removable\nDisk 4 (40.00 GB) - fixed\nDisk 6 (1.00 GB)  removable\n");
}

TEST(CliList, SaysWhenNothingIsListed) {
  const DiskSource none([](int, bool) -> std::unique_ptr<DiskDevice> { return nullptr; });
  CliRun run = run_cli(none, {"list"});
  // An empty list is not an error: the exit status stays 0 and the hint about --all goes to the
  // error stream.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("list --all"), std::string::npos);
}

// The steps share one settings file and build on each other, so their order matters: show the
// defaults, store two partitions, bring back a third slot, restore the default, then store an odd
// type.
TEST(CliPlan, ShowsEditsAndStoresThePlanTheDesktopProgramReads) {
  test::TempDir dir;
  std::string settings = dir.path() + "/kelvorn.ini";
  CliRun run = run_cli({"plan", "--settings", settings});
  EXPECT_EQ(run.status, 0);
  // The comparison stops before "Stored in:", so what follows that text isn't checked.
  EXPECT_EQ(run.out.substr(0, run.out.find("Stored in:")),
            "Partitions: 4\nEnter different sizes: no\nPartition 1: FAT32  SWAP\nPartition 2: ext2   KOLU1\n"
            "Partition 3: ext2   KOLU2\nPartition 4: ext2   KOLU3\n");
  EXPECT_FALSE(std::filesystem::exists(settings)) << "showing the plan stores nothing";

  // "fat32:" gives an empty label, which is why the expected line for partition 2 ends in two
  // spaces.
  run = run_cli({"plan", "--settings", settings, "--partitions", "ext2:ROOT,fat32:", "--different-sizes", "yes"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Partitions: 2\nEnter different sizes: yes\nPartition 1: ext2   ROOT\nPartition 2: FAT32  \n"),
            std::string::npos)
      << run.out;
  {
    // Reads the file through load_plan instead of trusting the printed text. The block ends the
    // store's life before the next run opens the same file.
    FileSettingsStore store(settings);
    PartitionPlan plan = load_plan(store);
    EXPECT_EQ(plan.count, 2);
    EXPECT_TRUE(plan.different_sizes);
    EXPECT_EQ(plan.types[0], kTypeExt2);
    EXPECT_EQ(plan.labels[0], "ROOT");
    EXPECT_EQ(plan.types[1], kTypeFat32);
    EXPECT_EQ(plan.labels[1], "");
    EXPECT_EQ(plan.labels[2], "KOLU2");  // slots beyond the count keep theirs
  }
  // --count shows the kept slots again; --default restores the plan but keeps the sizes flag.
  run = run_cli({"plan", "--settings", settings, "--count", "3"});
  // KOLU2 comes from the slot that the two-partition plan left untouched, not from a new default.
  EXPECT_NE(run.out.find("Partition 3: ext2   KOLU2\n"), std::string::npos) << run.out;
  run = run_cli({"plan", "--settings", settings, "--default"});
  EXPECT_NE(run.out.find("Partitions: 4\nEnter different sizes: yes\nPartition 1: FAT32  SWAP\n"), std::string::npos)
      << run.out;
  // A stored type code other than 0 and 1 is shown as the FAT32 it is treated as.
  {
    FileSettingsStore store(settings);
    // Keys count partitions from 1 while the plan's arrays count from 0: Type2 belongs to
    // partition 2, which is types[1].
    store.write_text("Settings", "Type2", "7");
    ASSERT_TRUE(ok(store.commit()));
  }
  run = run_cli({"plan", "--settings", settings});
  EXPECT_NE(run.out.find("Partition 2: FAT32 (stored type 7) KOLU1\n"), std::string::npos) << run.out;
}

// A folder stored with the plan is stored as an absolute path: a format
// started in another folder copies the same tree.
TEST(CliPlan, ContentFolderIsStoredAsAnAbsolutePath) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() + "/src/basic");
  const std::string settings = dir.path() + "/kelvorn.ini";
  const std::filesystem::path started_in = std::filesystem::current_path();
  // The command runs inside the test process, so changing the process's current folder is what
  // makes "src/basic" resolve under the temporary one.
  std::filesystem::current_path(dir.path());
  const CliRun run = run_cli({"plan", "--settings", settings, "--content", "2=src/basic", "--content", "3="});
  // Restored before the first assertion: a failing ASSERT returns at once and would leave later
  // tests in the temporary folder.
  std::filesystem::current_path(started_in);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("files from " + dir.path() + "/src/basic"), std::string::npos) << run.out;
  FileSettingsStore store(settings);
  const PartitionPlan plan = load_plan(store);
  // --content counts from 1 and the array from 0, so "2=" lands in content[1].
  EXPECT_EQ(plan.content[1], dir.path() + "/src/basic");
  EXPECT_EQ(plan.content[2], "") << "an empty folder stays none";
}

TEST(CliFormat, ByDriveNumber) {
  ThreeDisks disks;
  test::TempDir dir;
  std::string settings = dir.path() + "/s.ini";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // The cases run in order on the same disks. Drive 4 is refused first and then formatted with
  // --all, so the option alone makes the difference. An unknown number exits with 2, a refused
  // disk with 1.
  const Case cases[] = {
      {{"format", "2", "--yes"}, 2, "no disk with drive number 2"},
      {{"format", "4", "--yes"}, 1,
       "Selected Disk is not a removable medium\nthe disk is not removable: --all formats it anyway"},
      {{"format", "1", "--yes"}, 0, "USB Stick successfully formatted"},
      {{"format", "4", "--all", "--yes", "--partitions", "ext2:BIG"}, 0, "USB Stick successfully formatted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--settings", settings});
    CliRun run = run_cli(disks.source, args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << run.err;
  }
}

TEST(CliFormat, AFailedPartitionExitsWithOneAndNoSuccess) {
  ThreeDisks disks;
  test::TempDir dir;
  disks.script.fail_from(DeviceOp::Write, 3);  // the table goes in, the first format fails
  CliRun run = run_cli(disks.source, {"format", "1", "--yes", "--settings", dir.path() + "/s.ini"});
  EXPECT_EQ(run.status, 1);
  // The success text goes to standard output, so an empty one proves that success wasn't reported.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Formatting Partition 1 FAT32 (SWAP) ..."), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Formatting Partition 2"), std::string::npos) << run.err;
  // The remount step must still run after a failed partition.
  EXPECT_NE(run.err.find("Remount Drive ..."), std::string::npos) << run.err;
}

TEST(CliFormat, ProgressBarOnATerminal) {
  ThreeDisks disks;
  test::TempDir dir;
  // The last argument turns on the terminal's progress bar; the one before it leaves the run
  // non-interactive, so --yes has to answer the warning.
  CliRun run = run_cli(disks.source, {"format", "1", "--yes", "--settings", dir.path() + "/s.ini"}, "", false, true);
  ASSERT_EQ(run.status, 0) << run.err;
  // The carriage return and erase-to-end-of-line code redraw the bar in place. It has 24 cells,
  // all empty at the start.
  EXPECT_NE(run.err.find("\r\x1b[K[------------------------] 0/4  Formatting Partition 1 FAT32 (SWAP) ..."),
            std::string::npos);
  // The bar moves by the run's bytes, which the line counts beside the status.
  const std::size_t fourth = run.err.find("] 3/4  Formatting Partition 4 ext2 (KOLU3) ...  ");
  ASSERT_NE(fourth, std::string::npos) << run.err;
  // Cuts out this one drawing of the line, up to the carriage return that starts the next.
  const std::string line = run.err.substr(fourth, run.err.find('\r', fourth) - fourth);
  EXPECT_NE(line.find(" MB of "), std::string::npos) << line;
  // Searching backwards finds the bar's own opening bracket before the one inside the erase code
  // that precedes it.
  const std::size_t bar = run.err.rfind('[', fourth);
  // By partition count, 3/4 would fill 18 of the 24 cells. The bar follows bytes instead, so the
  // test asks for no more than half.
  EXPECT_GE(std::count(run.err.begin() + static_cast<std::ptrdiff_t>(bar), run.err.begin() + static_cast<std::ptrdiff_t>(fourth), '#'), 12)
      << "three of four partitions written";
  EXPECT_NE(run.err.find("[########################] 4/4"), std::string::npos);
  EXPECT_NE(run.err.find(" s\nRemount Drive ...\n"), std::string::npos) << "the bar line ends before the next text";
}

}  // namespace
}  // namespace kelvorn
