// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli format on image files, end to end: every plan judged by sfdisk,
// fsck.fat, e2fsck and fsck.exfat; the sizes, the warning and the exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/cli/image_checks.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

using test::CliRun;
using test::run_cli;

constexpr std::uint64_t kMiB = 1ull << 20;

// Gives each case a temporary folder with an image path and a settings path, neither of which
// exists yet. A run therefore has to create the image and starts from the default plan unless the
// test stores one.
struct CliImage {
  // Must stay the first member: the two paths below are initialised from it, and members are
  // initialised in the order they are declared.
  test::TempDir dir{"cli"};
  std::string image = dir.path() + "/stick.img";
  std::string settings = dir.path() + "/kelvorn.ini";

  // Puts the case's options after the common ones. `input` holds the lines typed as answers and
  // `interactive` makes the run act as if on a terminal.
  CliRun format(std::vector<std::string> extra, const std::string& input = "", bool interactive = false) {
    std::vector<std::string> args = {"format", "--image", image, "--settings", settings};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_cli(args, input, interactive);
  }
  // Tells whether a run left its image behind; refused runs must remove the one they made.
  bool exists() const { return std::filesystem::exists(image); }
};

struct PlanCase {
  const char* name;
  const char* partitions;  // nullptr: the stored (default) plan
  std::uint32_t sector_size;
  // One entry longer than `labels` when the plan has five or more partitions, because the extended
  // partition has a table entry but no file system: FiveMixed lists six types and five labels.
  std::vector<int> types;  // MBR type codes sfdisk must show, extended partition included
  std::vector<std::string> labels;
  std::uint64_t image_bytes = 1ull << 30;
};

class CliEndToEnd : public testing::TestWithParam<PlanCase> {};

// Formats a new image, then has sfdisk judge the table and the file system checkers judge each
// partition. The expected types are in table order and the labels in plan order.
TEST_P(CliEndToEnd, FormatsAnImageTheCheckersAccept) {
  if (!test::have_image_checkers()) GTEST_SKIP() << "needs sfdisk, fsck.fat, e2fsck and blkid";
  const PlanCase& c = GetParam();
  if (c.sector_size != 512 && !test::have_loop_devices()) GTEST_SKIP() << "sfdisk reads 4096-byte sectors only through a loop device";
  CliImage f;
  std::vector<std::string> args = {"--size", std::to_string(c.image_bytes), "--sector-size",
                                   std::to_string(c.sector_size), "--yes"};
  // Without the option the run falls back on the stored plan, and as the settings file doesn't
  // exist that is the default one.
  if (c.partitions) args.insert(args.end(), {"--partitions", c.partitions});
  CliRun run = f.format(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "USB Stick successfully formatted\n");
  EXPECT_FALSE(std::filesystem::exists(f.settings)) << "--partitions must not write the store";

  struct stat st {};
  ASSERT_EQ(::stat(f.image.c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), c.image_bytes);
  // st_blocks counts units of 512 bytes whatever the image's sector size. An image of 1 or 2 GiB
  // that takes under 32 MiB on disk must have holes where nothing was written.
  EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, 32 * kMiB) << "the image is not sparse";

  std::string dump;
  std::vector<test::DumpedPartition> table = test::sfdisk_partitions(f.image, c.sector_size, &dump);
  // Has to stop the test on a mismatch, since the loop below indexes `types` by the table's rows.
  ASSERT_EQ(table.size(), c.types.size()) << dump;
  for (std::size_t k = 0; k < table.size(); ++k) EXPECT_EQ(table[k].type, c.types[k]) << dump;
  EXPECT_NE(dump.find("label-id: 0x"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("label-id: 0xa4b57300"), std::string::npos) << "the old shared signature\n" << dump;

  std::vector<test::CheckedPartition> checked = test::check_partitions(f.image, c.sector_size);
  // Compared with the labels, not the types: the extended partition isn't among the checked ones.
  ASSERT_EQ(checked.size(), c.labels.size());
  for (std::size_t k = 0; k < checked.size(); ++k) {
    EXPECT_EQ(checked[k].checker_exit, 0) << "partition " << checked[k].table.number << "\n" << checked[k].checker_output;
    EXPECT_EQ(checked[k].label, c.labels[k]) << "partition " << checked[k].table.number;
  }
}

// With more than four partitions the extended one (0x05) takes the fourth entry and the plan's
// fourth partition follows it. In FiveMixed, THREE and FOUR therefore come after 0x05 as 0x83 and
// 0x0B. The lambda at the end names each test after its case, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Plans, CliEndToEnd,
    testing::Values(
        PlanCase{"DefaultPlan", nullptr, 512, {0x0B, 0x83, 0x83, 0x83}, {"SWAP", "KOLU1", "KOLU2", "KOLU3"}},
        PlanCase{"OneFat32", "fat32:ONLY", 512, {0x0B}, {"ONLY"}},
        PlanCase{"OneExt2", "ext2:ROOTFS", 512, {0x83}, {"ROOTFS"}},
        PlanCase{"FourMixed", "ext2:A,fat32:B,ext2:C,fat32:D", 512, {0x83, 0x0B, 0x83, 0x0B}, {"A", "B", "C", "D"}},
        PlanCase{"FiveMixed", "fat32:BOOT,ext2:ONE,fat32:TWO,ext2:THREE,fat32:FOUR", 512,
                 {0x0B, 0x83, 0x0B, 0x05, 0x83, 0x0B}, {"BOOT", "ONE", "TWO", "THREE", "FOUR"}},
        PlanCase{"EightMixed", "fat32:P1,ext2:P2,ext2:P3,fat32:P4,ext2:P5,fat32:P6,ext2:P7,ext2:P8", 512,
                 {0x0B, 0x83, 0x83, 0x05, 0x0B, 0x83, 0x0B, 0x83, 0x83},
                 {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"}},
        // With 4096-byte sectors a cylinder holds 62.75 MiB and a FAT32 cluster at least 4 KiB: a FAT32
        // partition needs 5 cylinders (65,525 clusters), which shares of 2 GiB give.
        PlanCase{"DefaultPlan4kSectors", nullptr, 4096, {0x0B, 0x83, 0x83, 0x83}, {"SWAP", "KOLU1", "KOLU2", "KOLU3"},
                 2ull << 30},
        PlanCase{"FiveMixed4kSectors", "ext2:A,fat32:B,ext2:C,fat32:D,ext2:E", 4096,
                 {0x83, 0x0B, 0x83, 0x05, 0x0B, 0x83}, {"A", "B", "C", "D", "E"}, 2ull << 30},
        PlanCase{"ExfatBesideFat32AndExt2", "exfat:Grüße,fat32:FAT,ext2:EXT,exfat:VIDEOS", 512,
                 {0x07, 0x0B, 0x83, 0x07}, {"Grüße", "FAT", "EXT", "VIDEOS"}},
        PlanCase{"OneExfat4kSectors", "exfat:BIG", 4096, {0x07}, {"BIG"}, 2ull << 30}),
    [](const testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

TEST(CliFormat, CylindersAndSizesSetThePartitions) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk"}));
  // 1 GiB: 130 cylinders of 8225280 bytes (16065 sectors); the equal split of 4 totals 128.
  struct Case {
    std::vector<std::string> option;
    std::vector<std::uint64_t> cylinders;
  };
  // The --sizes rows divide by 8225280 bytes and drop the remainder: 40 MiB is 5.1 cylinders and
  // gives 5, 200 MiB is 25.5 and gives 25, 300 MiB is 38.2 and gives 38. The last partition gets
  // 128 - 68 = 60.
  const Case cases[] = {
      {{"--cylinders", "10,20,30,68"}, {10, 20, 30, 68}},
      {{"--cylinders", "10,20,30"}, {10, 20, 30, 68}},    // the last takes the rest
      {{"--sizes", "100,200M,1G"}, {12, 25, 130, 0}},     // refused below: too big
      {{"--sizes", "40,200M,300M"}, {5, 25, 38, 60}},      // MiB rounded down to whole cylinders
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option[1]);
    CliImage f;
    std::vector<std::string> args = {"--size", "1G", "--yes"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    CliRun run = f.format(args);
    // A third value of 130 marks the row that must be refused. No accepted row may use it, or its
    // table would go unchecked.
    if (c.cylinders[2] == 130) {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("Size too big!"), std::string::npos) << run.err;
      EXPECT_FALSE(f.exists()) << "an image made for a run that wrote nothing stays";
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<test::DumpedPartition> table = test::sfdisk_partitions(f.image, 512);
    ASSERT_EQ(table.size(), 4u);
    // The first partition is 63 sectors short of whole cylinders, so 10 cylinders give 160650 - 63
    // = 160587 sectors. The others are whole.
    EXPECT_EQ(table[0].size, c.cylinders[0] * 16065 - 63);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(table[k].size, c.cylinders[k] * 16065) << k;
  }
}

TEST(CliFormat, SizesTheDialogWouldRefuseWriteNothing) {
  struct Case {
    const char* cylinders;
    const char* message;
  };
  // The first and third rows add up to the full 128 cylinders, so the minimum size is what refuses
  // them; the second breaks the total alone.
  const Case cases[] = {
      {"4,40,40,44", "Size must be at least 32 MB!"},  // 4 cylinders of FAT32: 31 MB
      {"30,30,30,30", "Wrong Sizes entered!"},         // 120 of 128
      {"0,40,44,44", "Size must be at least 32 MB!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cylinders);
    CliImage f;
    // The image exists before the run, so a refusal must leave it unwritten, not remove it.
    test::TempImage existing(1 << 30);
    CliRun run = run_cli({"format", "--image", existing.path(), "--settings", f.settings, "--cylinders", c.cylinders, "--yes"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    struct stat st {};
    ASSERT_EQ(::stat(existing.path().c_str(), &st), 0);
    // A sparse file that was never written has no blocks allocated, so any data written would make
    // this count rise.
    EXPECT_EQ(st.st_blocks, 0) << "something was written";
  }
  // An ext2 partition of no cylinders passes the sizes step but not the table check.
  CliImage f;
  // 60 + 0 + 69 is 129, the total of an equal split of 130 cylinders in three (43 each). The sum
  // is therefore right and the empty second partition is the sole fault.
  CliRun run = f.format({"--size", "1G", "--partitions", "fat32:A,ext2:B,ext2:C", "--cylinders", "60,0,69", "--yes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Partition 2 has no size"), std::string::npos) << run.err;
  EXPECT_FALSE(f.exists());
}

TEST(CliFormat, TheWarningMustBeAnsweredYes) {
  struct Case {
    const char* name;
    std::string input;
    bool interactive;
    int status;
  };
  // Status 3 means that consent was missing, whether the answer was no, the input ended, or there
  // was no terminal to ask on.
  const Case cases[] = {
      {"no terminal, no --yes", "", false, 3},
      {"answered n", "n\n", true, 3},
      {"answered nothing", "", true, 3},
      {"answered y", "y\n", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliImage f;
    CliRun run = f.format({"--size", "512M"}, c.input, c.interactive);
    EXPECT_EQ(run.status, c.status) << run.err;
    // The warning must appear in all four cases, even when nobody can answer it.
    EXPECT_NE(run.err.find("WARNING: All data on Disk 0 will be deleted!\nDo you really want to format Disk 0 ?"),
              std::string::npos)
        << run.err;
    // A run that wasn't agreed to leaves no image and no success text.
    EXPECT_EQ(f.exists(), c.status == 0);
    EXPECT_EQ(run.out.empty(), c.status != 0);
  }
}

TEST(CliFormat, SizesAreAskedOnTheTerminalWhenThePlanSaysSo) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk"}));
  CliImage f;
  // The plan is stored first because the format below gets no --partitions: it takes both the
  // partitions and the wish for different sizes from this file.
  ASSERT_EQ(run_cli({"plan", "--settings", f.settings, "--partitions", "fat32:S,ext2:E", "--different-sizes", "yes"}).status, 0);
  CliRun run = f.format({"--size", "1G"}, "x\n20\ny\n", true);  // a bad answer, then 20; the rest is 110
  ASSERT_EQ(run.status, 0) << run.err;
  // 8225280 bytes divided by 1048576 is 7.84.
  EXPECT_NE(run.err.find("130 Cylinders, 1 Cylinder = 7.84 MB"), std::string::npos) << run.err;
  std::vector<test::DumpedPartition> table = test::sfdisk_partitions(f.image, 512);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].size, 20u * 16065 - 63);
  // Two equal shares of 130 cylinders leave none over, so the second partition gets all of 130 -
  // 20 = 110.
  EXPECT_EQ(table[1].size, 110u * 16065);
}

// On a GPT (or an MBR on 1 MiB boundaries) the typed sizes are whole MB, as
// the desktops' sizes dialog takes them there: the partitions get exactly
// those MiB, the last the rest; a FAT32 one under 32 MB is refused unwritten.
TEST(CliFormat, SizesTypedOnAGptAreWholeMegabytes) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk"}));
  struct Case {
    // Lines are consumed in turn: "x" is refused and asked again, 100 sets the first partition,
    // the empty line accepts the size offered for the second, and "y" answers the warning. The
    // last partition isn't asked for: it gets 1022 - 100 - 337 = 585.
    const char* typed;
    std::vector<std::uint64_t> mebibytes;  // the partitions' sizes; empty: refused
    const char* message;
  } cases[] = {
      {"x\n100\n\ny\n", {100, 337, 585}, "A whole number of MB, please."},
      {"20\n\ny\n", {}, "Size must be at least 32 MB!\nPartition 1 FAT32 (S): 20 MB"},
      {"700\n400\ny\n", {}, "Size too big!\nthe sizes add up to 1100 MB (1.07 GB); the disk holds 1022 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CliImage f;
    // The table kind is stored with the plan, so the format below asks in MB without being given
    // --table.
    ASSERT_EQ(run_cli({"plan", "--settings", f.settings, "--partitions", "fat32:S,ext2:E,ext2:F", "--different-sizes",
                       "yes", "--table", "gpt"})
                  .status,
              0);
    CliRun run = f.format({"--size", "1G"}, c.typed, true);
    EXPECT_NE(run.err.find("Sizes in MB: 1022 MB in all"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Refused rows end here, before the table of a removed image would be read.
    if (c.mebibytes.empty()) {
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_FALSE(f.exists()) << "the image made for the run goes again";
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Partition 3 ext2 (F): 585 MB"), std::string::npos) << run.err;
    const std::vector<test::DumpedPartition> table = test::sfdisk_partitions(f.image, 512);
    ASSERT_EQ(table.size(), c.mebibytes.size());
    // Sector 2048 is 1 MiB in, and the partitions must follow each other without gaps: they start
    // at 2048, then 2048 + 100 * 2048 = 206848, then 206848 + 337 * 2048 = 897024.
    std::uint64_t start = 2048;
    for (std::size_t k = 0; k < table.size(); ++k) {
      EXPECT_EQ(table[k].start, start) << "partition " << k + 1;
      EXPECT_EQ(table[k].size, c.mebibytes[k] * 2048) << "partition " << k + 1;
      start += c.mebibytes[k] * 2048;
    }
  }
}

TEST(CliFormat, ExistingImageIsFormattedAtItsSize) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk"}));
  test::TempImage existing(300 * kMiB);
  test::TempDir dir;
  // No --size is given, so the size has to come from the file itself.
  CliRun run = run_cli({"format", "--image", existing.path(), "--settings", dir.path() + "/s.ini", "--yes",
                        "--partitions", "fat32:ONE,ext2:TWO"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(test::sfdisk_partitions(existing.path(), 512).size(), 2u);
  // Giving --size for an existing image is accepted when it equals the file's size, here 300 MiB.
  // The image still holds the first run's two partitions, so finding one afterwards shows that the
  // old table was replaced.
  run = run_cli({"format", "--image", existing.path(), "--size", "300M", "--settings", dir.path() + "/s.ini",
                 "--yes", "--partitions", "ext2:X"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(test::sfdisk_partitions(existing.path(), 512).size(), 1u);
}

}  // namespace
}  // namespace kelvorn
