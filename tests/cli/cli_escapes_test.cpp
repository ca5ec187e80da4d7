// SPDX-License-Identifier: GPL-3.0-or-later
// Names from outside (image paths, a disk's vendor and model) reach the
// terminal escaped in every mode: one disk, several disks and the list. The
// raw bytes of the output hold no control character but the line ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "job/disk_list.h"
#include "tests/cli/image_checks.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

// A name that colours the terminal and sets its title when printed raw.
const std::string kHostile = "\x1b[31mRED\x1b]0;PWN\a";
const std::string kEscaped = "\\x1b[31mRED\\x1b]0;PWN\\x07";

// The first control character of `bytes` other than a newline, or -1.
int first_control(const std::string& bytes) {
  for (unsigned char c : bytes) {
    if ((c < 0x20 && c != '\n') || c == 0x7F) return c;
  }
  return -1;
}

TEST(Escapes, ImageNamesInOneAndSeveralDiskRuns) {
  test::TempDir dir("escapes");
  const std::string hostile = dir.path() + "/" + kHostile + ".img";
  const std::string ok = dir.path() + "/ok.img";
  const std::string settings = dir.path() + "/s.ini";
  const std::string small = dir.path() + "/" + kHostile + "small.img";
  std::ofstream(small).close();
  std::filesystem::resize_file(small, 1 << 20);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {"one disk", {"format", "--image", hostile, "--size", "256M", "--yes", "--settings", settings}, 0},
      {"one disk, refused", {"format", "--image", small, "--yes", "--settings", settings}, 2},
      {"several disks", {"format", "--image", hostile, "--image", ok, "--size", "256M", "--yes", "--settings",
                         settings}, 0},
      {"several disks, refused", {"format", "--image", small, "--image", ok, "--size", "256M", "--cylinders",
                                  "1,1,1,1", "--yes", "--settings", settings}, 1},
      {"given twice", {"format", "--image", hostile, "--image", hostile, "--size", "256M", "--yes"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::CliRun run = test::run_cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err << run.out;
    EXPECT_EQ(first_control(run.out), -1) << run.out;
    EXPECT_EQ(first_control(run.err), -1) << run.err;
    EXPECT_NE((run.out + run.err).find(kEscaped), std::string::npos) << run.err << run.out;
  }
}

// A --content folder's path and the names inside it are printed escaped, in
// the refusals before the warning and in the plan's description.
TEST(Escapes, ContentFoldersAndTheNamesInThem) {
  test::TempDir dir("escapes");
  const std::string settings = dir.path() + "/s.ini";
  const std::string image = dir.path() + "/stick.img";
  const std::string tree = dir.path() + "/tree" + kHostile;
  std::filesystem::create_directory(tree);
  std::ofstream(tree + "/name" + kHostile) << "x";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string text;  // what the output holds
  };
  const Case cases[] = {
      {"a folder that is not there",
       {"format", "--image", image, "--size", "256M", "--content", "1=" + dir.path() + "/D" + kHostile, "--yes"}, 1,
       "Files for Partition 1: " + dir.path() + "/D" + kEscaped + ": no such folder"},
      {"a name FAT32 cannot hold",
       {"format", "--image", image, "--size", "256M", "--content", "1=" + tree, "--yes"}, 1,
       "Files for Partition 1: " + dir.path() + "/tree" + kEscaped + "/name" + kEscaped +
           ": FAT32 can't hold this name (contains a control character)"},
      {"a bad value", {"format", "--image", image, "--size", "256M", "--content", kHostile}, 2,
       "--content takes N=DIR with N from 1 to 8: '" + kEscaped + "'"},
      {"the stored plan", {"plan", "--content", "2=" + tree}, 0, "files from " + dir.path() + "/tree" + kEscaped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--settings", settings});
    const test::CliRun run = test::run_cli(args);
    EXPECT_EQ(run.status, c.status) << run.err << run.out;
    EXPECT_EQ(first_control(run.out), -1) << run.out;
    EXPECT_EQ(first_control(run.err), -1) << run.err;
    EXPECT_NE((run.out + run.err).find(c.text), std::string::npos) << run.err << run.out;
  }
}

TEST(Escapes, VendorAndModelInTheDiskList) {
  DiskIdentity identity{kHostile, "Stick\r\n", "", "/dev/sdz"};
  const std::string text = disk_entry_text(1, 16ull << 30, identity, true);
  EXPECT_EQ(first_control(text), -1) << text;
  EXPECT_EQ(text, "Disk 1 (16.00 GB) - " + kEscaped + " Stick\\r\\n, /dev/sdz");
}

}  // namespace
}  // namespace kelvorn
