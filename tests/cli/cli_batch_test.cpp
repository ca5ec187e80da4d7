// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli format on several disks in one call: images of different sizes
// all judged by the checkers, a disk that fails or is refused reported in the
// summary while the others are formatted, one warning for the whole set, and
// the same disk given twice refused before anything is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "os/disk_namespace.h"
#include "tests/cli/image_checks.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

using test::CliRun;
using test::run_cli;

// Formats several disks in one kelvorn-cli call, first as image files through the Images helper,
// then as in-memory drives that BatchDisks hands out by number. Each test reads stderr for
// warnings and progress and stdout for the summary, picked apart by summary_row. The exit statuses
// keep the outcomes apart: 0 when all disks were formatted, 1 when some were not, 2 when the call
// was refused as a whole, 3 when the question was not answered with yes. Formatted images go to
// outside checkers, refused ones must have no blocks allocated.
constexpr std::uint64_t kMiB = 1ull << 20;

// Gives the allocated blocks, so 0 means a sparse image nobody has written to. A failed stat gives
// the largest value instead, which keeps a missing file from passing as an untouched one.
std::uint64_t allocated(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) : ~0ull;
}

// The summary row of a disk: the line of stdout that begins with its name.
std::string summary_row(const std::string& out, const std::string& name) {
  // The newline ties the match to the start of a line, and the space after the name keeps "Disk 1"
  // from matching "Disk 10". The very first line of the output can never match, which is fine for
  // a heading.
  std::size_t at = out.find("\n" + name + " ");
  if (at == std::string::npos) return {};
  // Here at is the newline before the row. For "H\nDisk 1 ok\n" it is 1 and the next newline is at
  // 11, so 11 - 1 - 1 = 9 characters are taken, "Disk 1 ok". Without a final newline, substr stops
  // at the end of the text.
  return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

void expect_clean(const std::string& image, const std::vector<std::string>& labels) {
  std::vector<test::CheckedPartition> checked = test::check_partitions(image, 512);
  // Stops this helper before labels[k] could run past its end; the calling test itself goes on.
  ASSERT_EQ(checked.size(), labels.size()) << image;
  for (std::size_t k = 0; k < checked.size(); ++k) {
    EXPECT_EQ(checked[k].checker_exit, 0) << image << " partition " << k + 1 << "\n" << checked[k].checker_output;
    EXPECT_EQ(checked[k].label, labels[k]) << image;
  }
}

// Member order matters: settings is built from dir, so dir must be declared first.
struct Images {
  test::TempDir dir{"batch"};
  std::string settings = dir.path() + "/s.ini";
  std::string path(const std::string& name) const { return dir.path() + "/" + name; }
  void make(const std::string& name, std::uint64_t size) const {
    { std::ofstream create(path(name)); }
    // resize_file needs an existing file, hence the stream above, closed by its block. Growing the
    // file writes no data, so on a file system with sparse files allocated() starts at 0.
    std::filesystem::resize_file(path(name), size);
  }
  CliRun format(const std::vector<std::string>& names, std::vector<std::string> extra, bool interactive = false,
                const std::string& input = "") const {
    std::vector<std::string> args = {"format", "--settings", settings};
    // Repeats --image for each name in the given order. Names are joined to the directory
    // unchanged, so spellings such as "./link.img" reach the command as written.
    for (const std::string& name : names) args.insert(args.end(), {"--image", path(name)});
    args.insert(args.end(), extra.begin(), extra.end());
    return run_cli(args, input, interactive);
  }
};

const std::vector<std::string> kDefaultLabels = {"SWAP", "KOLU1", "KOLU2", "KOLU3"};

TEST(CliBatch, FourImagesOfDifferentSizesInOneCall) {
  if (!test::have_image_checkers()) GTEST_SKIP() << "needs sfdisk, fsck.fat, e2fsck and blkid";
  Images f;
  const std::uint64_t sizes[] = {300 * kMiB, 700 * kMiB, 1024 * kMiB, 2048 * kMiB};
  std::vector<std::string> names;
  for (std::uint64_t size : sizes) {
    names.push_back("stick" + std::to_string(size / kMiB) + ".img");
    f.make(names.back(), size);
  }
  CliRun run = f.format(names, {"--yes"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.err.find("WARNING: All data on these 4 disks will be deleted!"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(f.path(names[3]) + ": Formatting Partition 4 ext2 (KOLU3) ..."), std::string::npos) << run.err;
  EXPECT_EQ(run.out.rfind("Disk ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("4 of 4 disks formatted."), std::string::npos) << run.out;
  // Drops what comes before the warning, so the searches below cannot be met by earlier lines.
  const std::string warning = run.err.substr(run.err.find("WARNING"));
  // Sizes are shown in powers of two: 2048 MiB reads as 2.00 GB and 300 MiB as 300.00 MB.
  EXPECT_NE(warning.find("Disk 0 (2.00 GB)"), std::string::npos) << warning;
  EXPECT_NE(warning.find("Disk 0 (300.00 MB)"), std::string::npos) << warning;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_NE(warning.find("  " + f.path(name) + " "), std::string::npos) << "listed in the warning";
    EXPECT_NE(summary_row(run.out, f.path(name)).find("USB Stick successfully formatted"), std::string::npos)
        << run.out;
    expect_clean(f.path(name), kDefaultLabels);
  }
}

TEST(CliBatch, AFailingDiskIsReportedWhileTheOthersAreFormatted) {
  if (!test::have_image_checkers()) GTEST_SKIP() << "needs sfdisk, fsck.fat, e2fsck and blkid";
  Images f;
  f.make("one.img", 400 * kMiB);
  f.make("two.img", 600 * kMiB);
  f.make("small.img", 20 * kMiB);
  // A FIFO exists but is no regular file, so this disk is turned down for its kind and small.img
  // for its size.
  ASSERT_EQ(::mkfifo(f.path("fifo").c_str(), 0600), 0);
  CliRun run = f.format({"one.img", "fifo", "two.img", "small.img"}, {"--yes"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(f.path("fifo") + ": not formatted: " + f.path("fifo") + " is not a regular file"),
            std::string::npos)
      << run.err;
  // Counts only the disks that will really be erased, 2 of the 4 named, while the summary below
  // still has all 4.
  EXPECT_NE(run.err.find("WARNING: All data on these 2 disks will be deleted!"), std::string::npos) << run.err;
  EXPECT_NE(summary_row(run.out, f.path("fifo")).find("is not a regular file"), std::string::npos) << run.out;
  EXPECT_NE(summary_row(run.out, f.path("small.img")).find("too small for 4 partitions"), std::string::npos)
      << run.out;
  EXPECT_NE(summary_row(run.out, f.path("small.img")).find("  -"), std::string::npos) << "no time: " << run.out;
  EXPECT_NE(run.out.find("2 of 4 disks formatted."), std::string::npos) << run.out;
  EXPECT_EQ(allocated(f.path("small.img")), 0u);
  expect_clean(f.path("one.img"), kDefaultLabels);
  expect_clean(f.path("two.img"), kDefaultLabels);
}

TEST(CliBatch, SizesInCylindersAreFittedToEachDisk) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk"}));
  Images f;
  f.make("a.img", 1024 * kMiB);  // 130 cylinders; the equal split of 4 totals 128
  f.make("b.img", 2048 * kMiB);  // 261 cylinders; 260
  // The list adds up to 128 cylinders, the total for a.img but far short of the 260 of b.img, so
  // one call has to accept and refuse the same sizes.
  CliRun run = f.format({"a.img", "b.img"}, {"--cylinders", "10,20,30,68", "--yes"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(f.path("b.img") + ": not formatted: Wrong Sizes entered!"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("WARNING: All data on this disk will be deleted!"), std::string::npos) << run.err;
  EXPECT_EQ(allocated(f.path("b.img")), 0u) << "something was written to the refused disk";
  std::vector<test::DumpedPartition> table = test::sfdisk_partitions(f.path("a.img"), 512);
  ASSERT_EQ(table.size(), 4u);
  // A cylinder is 255 * 63 = 16065 sectors, so the last partition must be exactly 68 of them,
  // 1092420 sectors.
  EXPECT_EQ(table[3].size, 68u * 16065);
}

TEST(CliBatch, TheSameDiskTwiceIsRefused) {
  Images f;
  f.make("a.img", 512 * kMiB);
  f.make("b.img", 512 * kMiB);
  std::filesystem::create_symlink(f.path("a.img"), f.path("link.img"));
  // One disk under two names: repeated outright, through a symlink, and by way of the parent
  // directory. In the last row new.img does not exist yet, so there is no file to compare and the
  // match has to come from the paths.
  const std::vector<std::vector<std::string>> calls = {
      {"a.img", "b.img", "a.img", "b.img"},
      {"a.img", "./link.img"},
      {"b.img", "../" + std::filesystem::path(f.dir.path()).filename().string() + "/b.img"},
      {"new.img", "./new.img"},
  };
  for (const auto& names : calls) {
    SCOPED_TRACE(testing::PrintToString(names));
    // The size is needed to create new.img and equals that of a.img and b.img, so it gives no
    // other ground for refusal.
    CliRun run = f.format(names, {"--size", "512M", "--yes"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("is given twice: one disk takes one run"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(allocated(f.path("a.img")), 0u);
  EXPECT_EQ(allocated(f.path("b.img")), 0u);
  EXPECT_FALSE(std::filesystem::exists(f.path("new.img")));
}

TEST(CliBatch, OneWarningForTheWholeSet) {
  Images f;
  f.make("a.img", 512 * kMiB);
  struct Case {
    const char* name;
    bool interactive;
    std::string input;
    std::vector<std::string> extra;
    int status;
  };
  // The accepted case must stay last: it creates new.img and fills a.img, and the two before it
  // check that neither has happened.
  const Case cases[] = {
      {"no terminal, no --yes", false, "", {}, 3},
      {"answered n", true, "n\n", {}, 3},
      {"answered y", true, "y\n", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> extra = {"--size", "512M"};
    CliRun run = f.format({"a.img", "new.img"}, extra, c.interactive, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find("Do you really want to format these 2 disks? [y/N] "), std::string::npos) << run.err;
    EXPECT_EQ(std::filesystem::exists(f.path("new.img")), c.status == 0);
    // Both sides are truth values: a.img has to be untouched exactly when the run did not end with
    // 0.
    EXPECT_EQ(allocated(f.path("a.img")) == 0, c.status != 0);
    EXPECT_EQ(run.out.empty(), c.status != 0) << run.out;
  }
}

// Drives 1 and 6 (removable, 1 GiB) and 4 (fixed): each fails on its own script.
struct BatchDisks {
  // The false makes drive four a fixed disk, the reason it is refused later.
  MemoryDevice one{1ull << 30}, four{40ull << 30, 512, false}, six{1ull << 30};
  FaultScript script_one, script_four, script_six;
  // The function captures this, so the struct has to outlive its use and must not be copied: the
  // copy's source would still serve the disks of the original.
  DiskSource source{[this](int n, bool) -> std::unique_ptr<DiskDevice> {
    if (n == 1) return std::make_unique<FaultDevice>(one, script_one);
    if (n == 4) return std::make_unique<FaultDevice>(four, script_four);
    if (n == 6) return std::make_unique<FaultDevice>(six, script_six);
    // Any other number has no disk behind it; drive 2 uses this for its "no disk with drive number
    // 2".
    return nullptr;
  }};
};

TEST(CliBatch, ByDriveNumbersAFailureDoesNotStopTheOthers) {
  BatchDisks disks;
  test::TempDir dir;
  disks.script_six.fail_from(DeviceOp::Write, 3);  // the table goes in, the first format fails
  CliRun run = run_cli(disks.source, {"format", "1", "4", "6", "2", "--yes", "--settings", dir.path() + "/s.ini"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(summary_row(run.out, "Disk 1").find("USB Stick successfully formatted"), std::string::npos) << run.out;
  const std::string four = summary_row(run.out, "Disk 4");
  EXPECT_NE(four.find("Disk 4 (40.00 GB)"), std::string::npos) << run.out;
  EXPECT_NE(four.find("Selected Disk is not a removable medium"), std::string::npos) << run.out;
  // Drive 4 was refused before any work, so its row ends in a dash. Drive 6 below failed after
  // formatting had begun, so its row ends in seconds.
  EXPECT_EQ(four.back(), '-') << "no time: " << run.out;
  EXPECT_NE(summary_row(run.out, "Disk 2").find("no disk with drive number 2"), std::string::npos) << run.out;
  const std::string six = summary_row(run.out, "Disk 6");
  EXPECT_EQ(six.find("successfully"), std::string::npos) << run.out;
  EXPECT_EQ(six.substr(six.size() - 2), " s") << "a time: " << run.out;
  EXPECT_NE(run.out.find("1 of 4 disks formatted."), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Disk 6: Formatting Partition 1 FAT32 (SWAP) ..."), std::string::npos) << run.err;
  // The failure in partition 1 must end the work on that disk, while Disk 1 is expected to get as
  // far as its partition 4.
  EXPECT_EQ(run.err.find("Disk 6: Formatting Partition 2"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Disk 1: Formatting Partition 4 ext2 (KOLU3) ..."), std::string::npos) << run.err;

  // Unlike a disk that fails, a repeated number refuses the whole call, hence 2 and not 1.
  run = run_cli(disks.source, {"format", "1", "1", "--yes", "--settings", dir.path() + "/s.ini"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("Disk 1 is given twice"), std::string::npos) << run.err;
}

TEST(CliBatch, ALineForEveryDiskOnATerminal) {
  BatchDisks disks;
  test::TempDir dir;
  CliRun run = run_cli(disks.source, {"format", "--all-removable", "--yes", "--settings", dir.path() + "/s.ini"}, "",
                       false, true);
  ASSERT_EQ(run.status, 0) << run.err;
  // The carriage return goes back to the start of the line and ESC [K erases it, so the result
  // replaces the progress shown there.
  EXPECT_NE(run.err.find("\r\x1b[KDisk 1  USB Stick successfully formatted  "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\r\x1b[KDisk 6  USB Stick successfully formatted  "), std::string::npos) << run.err;
  // --all-removable leaves the fixed disk out altogether: it gets no refusal, does not spoil the
  // status, and is not counted in "2 of 2".
  EXPECT_EQ(run.err.find("Disk 4"), std::string::npos) << "a fixed disk is not removable: " << run.err;
  EXPECT_EQ(run.err.find("Disk 1: "), std::string::npos) << "no plain lines on a terminal: " << run.err;
  EXPECT_NE(run.out.find("2 of 2 disks formatted."), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kelvorn
