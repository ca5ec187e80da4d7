// SPDX-License-Identifier: GPL-3.0-or-later
// Labels and small FAT32 partitions on the command line: a label its file
// system cannot take is refused (exit status 2, the message naming the
// partition and the rule, nothing written, nothing stored); the others are
// formatted as typed and read back by the checkers. A FAT32 partition too
// small to be read as FAT32 is refused by the format job (exit status 1).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/image_checks.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

using test::CliRun;
using test::run_cli;

const std::string kForbidden = "a FAT32 label has none of \" * + , . / : ; < = > ? [ \\ ] |";
const std::string kExfatForbidden = "an exFAT label has no control characters and none of \" * / : < > ? \\ |";

struct Refused {
  const char* partitions;
  std::string message;
};

const Refused kRefused[] = {
    {"fat32:a/b", "Label of Partition 1 is not valid: " + kForbidden},
    {"ext2:ok,fat32:a\"b", "Label of Partition 2 is not valid: " + kForbidden},
    {"fat32:a*?<>|", "Label of Partition 1 is not valid: " + kForbidden},
    {"fat32:a:b", "Label of Partition 1 is not valid: " + kForbidden},
    {"fat32:a+b", "Label of Partition 1 is not valid: " + kForbidden},
    {"fat32:a.b", "Label of Partition 1 is not valid: " + kForbidden},
    {"fat32:a;b=c", "Label of Partition 1 is not valid: " + kForbidden},
    {"fat32:a[\\]", "Label of Partition 1 is not valid: " + kForbidden},
    {"ext2:A,ext2:B,fat32:TWELVE_CHARS",
     "Label of Partition 3 is too long: a FAT32 label has at most 11 characters!"},
    {"fat32:Gr\xC3\xBC\xC3\x9F" "e", "Label of Partition 1 is not valid: a FAT32 label has printable ASCII characters only!"},
    {"fat32:a\tb", "Label of Partition 1 is not valid: a FAT32 label has printable ASCII characters only!"},
    {"fat32: AB", "Label of Partition 1 is not valid: a FAT32 label does not begin with a space!"},
    {"ext2:a\x1b[31m", "Label of Partition 1 is not valid: an ext2 label has no control characters!"},
    {"ext2:\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4",
     "Label of Partition 1 is too long: an ext2 label has at most 16 bytes of UTF-8!"},
    {"ext2:Gr\xFC\xDF" "e", "Label of Partition 1 is not valid: an ext2 label is UTF-8 text!"},
    {"exfat:TWELVE CHARS",
     "Label of Partition 1 is too long: an exFAT label has at most 11 UTF-16 code units (a character past U+FFFF "
     "takes two)!"},
    {"fat32:A,exfat:\xF0\x9F\x8E\x89\xF0\x9F\x8E\x89\xF0\x9F\x8E\x89\xF0\x9F\x8E\x89\xF0\x9F\x8E\x89\xF0\x9F\x8E\x89",
     "Label of Partition 2 is too long: an exFAT label has at most 11 UTF-16 code units (a character past U+FFFF "
     "takes two)!"},
    {"exfat:a:b", "Label of Partition 1 is not valid: " + kExfatForbidden},
    {"exfat:a\tb", "Label of Partition 1 is not valid: " + kExfatForbidden},
    {"exfat:Gr\xFC\xDF" "e", "Label of Partition 1 is not valid: an exFAT label is UTF-8 text!"},
};

TEST(CliLabels, RefusedBeforeAnythingIsWritten) {
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(c.partitions);
    test::TempDir dir("cli-labels");
    const std::string image = dir.path() + "/stick.img", settings = dir.path() + "/kelvorn.ini";
    CliRun run = run_cli({"format", "--image", image, "--size", "1G", "--partitions", c.partitions, "--yes",
                          "--settings", settings});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(image));

    run = run_cli({"plan", "--partitions", c.partitions, "--settings", settings});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(settings)) << "the plan is not stored";
  }
}

// Lower case, 11 FAT32 characters, the signs FAT allows, 16 bytes of UTF-8 for
// ext2: formatted as typed, clean under fsck.fat and e2fsck, read back by
// blkid (and mlabel for FAT32).
TEST(CliLabels, GoodLabelsAreFormattedAsTyped) {
  for (const char* tool : {"sfdisk", "fsck.fat", "e2fsck", "blkid", "mlabel"}) {
    if (!test::have_tool(tool)) GTEST_SKIP() << tool << " is missing";
  }
  const std::vector<std::string> labels = {"lower", "ELEVENCHARS", "a b~!@#$%^&", "Gr\xC3\xBC\xC3\x9F" "e",
                                           "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xE2\x82\xAC\xF0\x9F\x98\x80"};
  test::TempDir dir("cli-labels");
  const std::string image = dir.path() + "/stick.img";
  CliRun run = run_cli({"format", "--image", image, "--size", "2G", "--partitions",
                        "fat32:" + labels[0] + ",fat32:" + labels[1] + ",fat32:" + labels[2] + ",ext2:" + labels[3] +
                            ",ext2:" + labels[4],
                        "--yes", "--settings", dir.path() + "/kelvorn.ini"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<test::CheckedPartition> checked = test::check_partitions(image, 512);
  ASSERT_EQ(checked.size(), labels.size());
  for (std::size_t k = 0; k < checked.size(); ++k) {
    SCOPED_TRACE(labels[k]);
    EXPECT_EQ(checked[k].checker_exit, 0) << checked[k].checker_output;
    EXPECT_EQ(checked[k].label, labels[k]);
    if (checked[k].table.type == 0x83) continue;
    const std::string target = image + "@@" + std::to_string(checked[k].table.start * 512);
    std::string read = test::run_command({"mlabel", "-s", "-i", target, "::"}).output;
    while (!read.empty() && (read.back() == ' ' || read.back() == '\n')) read.pop_back();
    EXPECT_EQ(read, " Volume label is " + labels[k]);
  }
}

// A FAT32 partition under 65,525 clusters is refused before anything is
// written, naming the partition: equal shares of a 96 MiB stick, and on
// 4096-byte sectors entered sizes of 4 cylinders (251 MiB, 4 KiB clusters).
TEST(CliSmallFat32, RefusedNamingThePartition) {
  const std::string cylinders_4k = std::to_string(16ull * 255 * 63 * 4096);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--size", "96M", "--partitions", "ext2:A,fat32:B,ext2:C,ext2:D"},
       "Partition 2 FAT32 (B): Size must be at least 32 MB!"},
      {{"--size", cylinders_4k, "--sector-size", "4096", "--partitions", "fat32:BOOT,fat32:DATA", "--cylinders",
        "12,4"},
       "Partition 2 FAT32 (DATA): Size must be at least 32 MB!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test::TempDir dir("cli-small");
    const std::string image = dir.path() + "/stick.img";
    std::vector<std::string> args = {"format", "--image", image, "--yes", "--settings", dir.path() + "/s.ini"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun run = run_cli(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(image)) << "nothing was written";
  }
}

}  // namespace
}  // namespace kelvorn
