// SPDX-License-Identifier: GPL-3.0-or-later
// Names as each file system takes them, end to end through kelvorn-cli: FAT32
// refuses, before anything is written, names that are not UTF-8 (overlong
// forms that would decode into '/', ':', ".." or NUL among them) and two
// names of a folder that differ only in letter case, naming both; ext2 keeps
// every name as its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/printable.h"
#include "tests/cli/image_checks.h"
#include "tests/support/content_digest.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kImageBytes = std::uint64_t{200} << 20;

// Names that are not UTF-8, each in a folder of its own for FAT32 and all in one for ext2.
const char* const kNotUtf8[] = {
    "x\xC0\xAFy",                  // overlong '/'
    "x\xC0\xBAy",                  // overlong ':'
    "\xC0\xAE\xC0\xAE",            // overlong ".."
    "x\xC0\x80y",                  // overlong NUL
    "x\xC1\x9Cy",                  // overlong '\'
    "x\xC0\x9By",                  // overlong ESC
    "end\xC0\xAE",                 // overlong '.' at the end
    "x\xE0\x80\xAFy",              // overlong '/' in three bytes
    "x\xF0\x80\x80\xAFy",          // overlong '/' in four bytes
    "x\xF8\x88\x80\x80\x80y",      // a 5-byte form
    "x\xFC\x84\x80\x80\x80\x80y",  // a 6-byte form
    "x\xED\xA0\x80y",              // the surrogate U+D800
    "x\xF4\x90\x80\x80y",          // U+110000
    "x\x80y",                      // a lone continuation byte
};

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

test::CliRun format(const std::string& image, const std::string& type, const std::string& folder) {
  return test::run_cli({"format", "--image", image, "--settings", image + ".ini", "--partitions", type + ":DATA",
                        "--content", "1=" + folder, "--yes"});
}

// The image's one partition as a file of its own.
std::string first_partition(const std::string& image, const std::string& dir) {
  const std::vector<test::DumpedPartition> parts = test::sfdisk_partitions(image, 512);
  if (parts.empty()) return {};
  const std::string file = dir + "/part1.img";
  return test::extract_sparse_range(image, parts[0].start * 512, parts[0].size * 512, file) ? file : std::string();
}

TEST(ContentNames, NamesNotUtf8AreRefusedByFat32WithNothingWritten) {
  test::TempDir work("names");
  test::TempImage image(kImageBytes, "names");
  const std::string before = test::content_digest(image.path());
  for (std::size_t k = 0; k < std::size(kNotUtf8); ++k) {
    const std::string name = kNotUtf8[k];
    SCOPED_TRACE(printable(name));
    const std::string src = work.path() + "/" + std::to_string(k);
    fs::create_directory(src);
    std::ofstream(src + "/fine.txt") << "fine\n";
    std::ofstream(src + "/" + name) << "x";
    const test::CliRun run = format(image.path(), "fat32", src);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("Files for Partition 1: " + src + "/" + printable(name) +
                           ": FAT32 can't hold this name (is not UTF-8 text)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find(name), std::string::npos) << "the name is printed escaped";
  }
  EXPECT_EQ(test::content_digest(image.path()), before) << "a refusal wrote to the image";
}

TEST(ContentNames, NamesEqualWithoutCaseAreRefusedByFat32NamingBoth) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"README", "ReadMe", "readme"}, "SRC/README and SRC/ReadMe"},
      {{"\xC3\x84rger", "\xC3\xA4rger"}, "SRC/\xC3\x84rger and SRC/\xC3\xA4rger"},  // Ärger, ärger
      {{"sub/\xC3\xA9t\xC3\xA9", "sub/\xC3\x89T\xC3\x89"}, "SRC/sub/\xC3\x89T\xC3\x89 and SRC/sub/\xC3\xA9t\xC3\xA9"},
  };
  test::TempDir work("case");
  test::TempImage image(kImageBytes, "case");
  const std::string before = test::content_digest(image.path());
  int n = 0;
  for (const auto& [names, named] : cases) {
    SCOPED_TRACE(named);
    const std::string src = work.path() + "/" + std::to_string(n++);
    fs::create_directories(src + "/sub");
    for (const std::string& name : names) std::ofstream(src + "/" + name) << name;
    const test::CliRun run = format(image.path(), "fat32", src);
    EXPECT_EQ(run.status, 1) << run.err;
    std::string message = named;
    for (std::size_t at; (at = message.find("SRC")) != std::string::npos;) message.replace(at, 3, src);
    EXPECT_NE(run.err.find(message + ": FAT32 can't hold both names"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("WARNING"), std::string::npos) << "refused before the warning";
  }
  EXPECT_EQ(test::content_digest(image.path()), before) << "a refusal wrote to the image";
}

// Every name FAT32 refuses above goes into ext2 as its bytes, with its file's bytes.
TEST(ContentNames, Ext2KeepsEveryNameAsItsBytes) {
  if (!test::have_image_checkers() || !test::have_tool("debugfs")) GTEST_SKIP() << "checkers or debugfs missing";
  test::TempDir work("ext2names");
  const std::string src = work.path() + "/src";
  fs::create_directory(src);
  std::set<std::string> names = {"README", "ReadMe", "readme", "\xC3\x84rger", "\xC3\xA4rger"};
  for (const char* name : kNotUtf8) names.insert(name);
  for (const std::string& name : names) std::ofstream(src + "/" + name, std::ios::binary) << "bytes of " << name;
  const std::string image = work.path() + "/stick.img";
  const test::CliRun run =
      test::run_cli({"format", "--image", image, "--size", "256M", "--settings", image + ".ini", "--partitions",
                     "ext2:DATA", "--content", "1=" + src, "--yes"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const test::CheckedPartition& part : test::check_partitions(image, 512)) {
    EXPECT_EQ(part.checker_exit, 0) << part.checker_output;
  }
  const std::string part = first_partition(image, work.path());
  ASSERT_FALSE(part.empty());
  const std::string out = work.path() + "/out";
  fs::create_directory(out);
  const test::CommandResult rdump = test::run_command({"debugfs", "-R", "rdump / " + out, part});
  ASSERT_EQ(rdump.exit_code, 0) << rdump.output;
  std::set<std::string> copied;
  for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    if (name == "lost+found") continue;
    copied.insert(name);
    EXPECT_EQ(file_text(entry.path().string()), "bytes of " + name) << printable(name);
  }
  EXPECT_EQ(copied, names);
}

}  // namespace
}  // namespace kelvorn
