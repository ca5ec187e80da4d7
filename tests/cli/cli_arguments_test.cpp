// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli's arguments: every command's help, and the bad arguments that
// are refused (exit status 2) before anything is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/cli/image_checks.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

using test::CliRun;
using test::run_cli;

// Runs kelvorn-cli through run_cli and judges each call by its exit status, stderr and stdout. A
// table pairs bad calls with a piece of the message they must produce, malformed SOURCE_DATE_EPOCH
// values must stop both format and plan, and the help texts are checked last. For refused calls
// the status alone proves too little, so the tests also look at the disk afterwards: no settings
// file, no new image, and no blocks allocated in an image that was already there.
constexpr std::uint64_t kMiB = 1ull << 20;

TEST(CliFormat, BadArgumentsAreRefusedBeforeAnythingIsWritten) {
  test::TempImage small(20 * kMiB);
  test::TempDir dir;
  // Has to stay absent through the whole table: rows such as the first depend on that, and the
  // check after the loop takes its presence as a sign that a refused call wrote something.
  std::string missing = dir.path() + "/missing.img";
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // The sizes are exact: 20 * 1048576 gives the 20971520 bytes in the message for the small image,
  // and 1000000001 is one byte more than 1953125 sectors of 512 bytes. The --bogus row has a
  // missing image and no size, yet the message must name the option.
  const Case cases[] = {
      {{"format", "--image", missing}, "does not exist; give --size"},
      {{"format", "--image", missing, "--size", "12Q"}, "not a size: '12Q'"},
      {{"format", "--image", missing, "--size", "0"}, "not a size"},
      {{"format", "--image", missing, "--size", "20M"}, "too small for 4 partitions"},
      {{"format", "--image", missing, "--size", "1000000001"}, "whole number of 512-byte sectors"},
      {{"format", "--image", small.path()}, "too small for 4 partitions"},
      {{"format", "--image", small.path(), "--size", "1G"}, "exists with 20971520 bytes"},
      {{"format", "--image", dir.path()}, "not a regular file"},
      {{"format", "--image", missing, "--size", "1G", "--sector-size", "1024"}, "--sector-size takes 512 or 4096"},
      {{"format", "--image", missing, "--size", "1G", "--partitions", "ntfs:X"}, "not a partition: 'ntfs:X'"},
      {{"format", "--image", missing, "--size", "1G", "--partitions", "fat32:THIRTEENCHARS"}, "longer than 12"},
      {{"format", "--image", missing, "--size", "1G", "--partitions", "ext2,ext2,ext2,ext2,ext2,ext2,ext2,ext2,ext2"},
       "1 to 8 partitions"},
      {{"format", "--image", missing, "--size", "1G", "--cylinders", "10,20"}, "gives 2 sizes, but the plan has 4"},
      {{"format", "--image", missing, "--size", "1G", "--cylinders", "10,x,3"}, "not a number of cylinders: 'x'"},
      {{"format", "--image", missing, "--size", "1G", "--cylinders", "1,2,3", "--sizes", "1,2,3"}, "not both"},
      {{"format", "--image", missing, "--size"}, "--size needs a value"},
      {{"format", "--image", missing, "--yes", "--yes"}, "given twice"},
      {{"format", "--image", missing, "--bogus"}, "unknown option --bogus"},
      {{"format", "--yes=1", "--image", missing}, "takes no value"},
      {{"format"}, "give one of a drive number, --device PATH or --image FILE"},
      {{"format", "0", "--image", missing}, "give one of a drive number, --device PATH or --image FILE"},
      {{"format", "20"}, "not a drive number: '20'"},
      {{"format", "-1"}, "unknown option -1"},
      {{"format", "1", "--size", "1G"}, "apply to --image only"},
      {{"format", "--device", "/dev/null"}, "not a whole-disk block device"},
      {{"format", "--device", missing}, "not a whole-disk block device"},
      {{"format", "--device", "/dev/null", "3"}, "give one of"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"list", "extra"}, "unexpected argument 'extra'"},
      {{"plan", "--count", "9"}, "--count takes a number from 1 to 8"},
      {{"plan", "--different-sizes", "maybe"}, "takes yes or no"},
      {{"format", "--image", missing, "--size", "1G", "--content", "2=a", "--content", "2=b"},
       "option --content given twice for partition 2"},
      {{"plan", "--content", "1=a", "--content", "3=c", "--content", "1=b"},
       "option --content given twice for partition 1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Goes at the end, so in the row that stops at --size the next word is --settings. That row
    // therefore also requires that an option name is not swallowed as the missing value.
    args.insert(args.end(), {"--settings", dir.path() + "/s.ini"});
    // Cuts the list row back to its own two words, which leaves 'extra' as the one thing to
    // complain about.
    if (args[0] == "list") args.resize(2);
    CliRun run = run_cli(args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Checked once after the loop, since a file left behind by an earlier row would still be there.
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/s.ini"));
  struct stat st {};
  ASSERT_EQ(::stat(small.path().c_str(), &st), 0);
  // st_blocks counts the blocks allocated, not the length: a sparse file of 20 MiB has 0 until
  // data is written, so a stray write shows here even though the size stays the same.
  EXPECT_EQ(st.st_blocks, 0);
}

// A SOURCE_DATE_EPOCH that is not a whole, non-negative number of seconds
// stops every command with exit status 2 before anything is read or written;
// an empty one counts as unset.
TEST(CliFormat, MalformedSourceDateEpochStopsTheRun) {
  // Large enough for the default partitions, because the last two runs of this test must succeed
  // on it.
  test::TempImage image(256 * kMiB);
  test::TempDir dir;
  const std::string settings = dir.path() + "/s.ini";
  // The destructor runs on every way out, a failed ASSERT included, so a malformed value does not
  // leak into tests that run later in the same process.
  struct Restore {
    ~Restore() { test::set_environment("SOURCE_DATE_EPOCH", ""); }
  } restore;
  // A plain strtoull would skip the space in " 1", accept the signs of "-3" and "+5", and stop
  // quietly at the dot of "1.5". The twenty nines do not fit in 64 bits, and 253402300800 is the
  // first second of the year 10000.
  for (const char* value : {"1.5", "-3", "abc", " 1", "1 ", "+5", "0x10", "1e9", "99999999999999999999",
                            "253402300800"}) {
    SCOPED_TRACE(value);
    test::set_environment("SOURCE_DATE_EPOCH", value);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"format", "--image", image.path(), "--yes", "--settings", settings},
          std::vector<std::string>{"plan", "--count", "2", "--settings", settings}}) {
      const CliRun run = run_cli(args);
      EXPECT_EQ(run.status, 2);
      // Compares the whole of stderr, so a warning or progress line printed before the refusal
      // fails the test too.
      EXPECT_EQ(run.err, std::string("kelvorn-cli: SOURCE_DATE_EPOCH is '") + value +
                             "', not a whole number of seconds since 1970-01-01 00:00 UTC (or empty)\n");
      EXPECT_EQ(run.out, "");
    }
  }
  // These checks have to come before the two runs below, which do write to the image.
  struct stat st {};
  ASSERT_EQ(::stat(image.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_blocks, 0) << "nothing written";
  EXPECT_FALSE(std::filesystem::exists(settings));

  ::setenv("SOURCE_DATE_EPOCH", "", 1);  // set, and empty: as unset
  const CliRun empty = run_cli({"format", "--image", image.path(), "--yes", "--settings", settings});
  EXPECT_EQ(empty.status, 0) << empty.err;
  // Zero is the lowest value allowed and must not be refused along with the negative one. The
  // image has just been formatted, so this run also goes over existing partitions.
  test::set_environment("SOURCE_DATE_EPOCH", "0");
  const CliRun zero = run_cli({"format", "--image", image.path(), "--yes", "--settings", settings});
  EXPECT_EQ(zero.status, 0) << zero.err;
}

TEST(CliFormat, HelpForEveryCommand) {
  for (const char* command : {"list", "format", "plan"}) {
    CliRun run = run_cli({command, "--help"});
    EXPECT_EQ(run.status, 0);
    // rfind with position 0 can match only at the very start, which makes this a test that the
    // output begins with the usage line.
    EXPECT_EQ(run.out.rfind(std::string("Usage: kelvorn-cli ") + command, 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--help"), std::string::npos);
  }
  CliRun run = run_cli({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("kelvorn-cli format --image FILE [--size SIZE] [--sector-size 512|4096]"), std::string::npos);
  EXPECT_NE(run.out.find("[--partitions fat32:LABEL,ext2:LABEL,...] [--cylinders C1,C2,...] [--yes]"), std::string::npos);
  // No command at all is an error, unlike a request for help, which ends with 0.
  EXPECT_EQ(run_cli({}).status, 2);
}

}  // namespace
}  // namespace kelvorn
