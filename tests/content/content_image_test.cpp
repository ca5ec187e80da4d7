// SPDX-License-Identifier: GPL-3.0-or-later
// Partitions filled from a folder, end to end through kelvorn-cli: the full
// test tree into a FAT32 and an ext2 partition of one image, judged by the
// checkers and read back with mcopy and debugfs; two runs with a fixed
// SOURCE_DATE_EPOCH give the same bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/cli/image_checks.h"
#include "tests/content/test_tree.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

using test::CommandResult;
using test::run_command;

bool have_readers() {
  return test::have_image_checkers() && test::have_tool("mcopy") && test::have_tool("mattrib") &&
         test::have_tool("debugfs") && test::have_tool("diff") && test::have_tool("cmp");
}

// The environment of one run: a fixed clock and UTC for every tool.
struct FixedTime {
  explicit FixedTime(const std::string& epoch) {
    test::set_environment("SOURCE_DATE_EPOCH", epoch);
    test::set_environment("TZ", "UTC");
  }
  ~FixedTime() {
    test::set_environment("SOURCE_DATE_EPOCH", "");
    test::set_environment("TZ", "");
  }
};

// The image's partitions copied out, one file each.
std::vector<std::string> extract_partitions(const std::string& image, const std::string& dir) {
  std::vector<std::string> files;
  for (const test::DumpedPartition& part : test::sfdisk_partitions(image, 512)) {
    const std::string file = dir + "/part" + std::to_string(part.number) + ".img";
    EXPECT_TRUE(test::extract_sparse_range(image, part.start * 512, part.size * 512, file));
    files.push_back(file);
  }
  return files;
}

test::CliRun format_with_files(const std::string& image, const std::string& source) {
  return test::run_cli({"format", "--image", image, "--size", "1G", "--settings", image + ".ini", "--partitions",
                        "fat32:DATA,ext2:ROOT", "--content", "1=" + source, "--content", "2=" + source, "--yes"});
}

// One field of debugfs's stat output ("Links: 2" for "Links").
std::string stat_field(const std::string& image, const std::string& path, const std::string& field) {
  const CommandResult stat = run_command({"debugfs", "-R", "stat \"" + path + "\"", image});
  std::smatch match;
  const std::regex pattern(field + ":\\s*(\\S+)");
  return std::regex_search(stat.output, match, pattern) ? match[1].str() : std::string();
}

TEST(ContentImage, FullTreeIntoFat32AndExt2ReadsBackTheSame) {
  if (!have_readers()) GTEST_SKIP() << "sfdisk, fsck.fat, e2fsck, blkid, mtools, debugfs, diff or cmp missing";
  test::TempDir source("tree"), work("content");
  test::make_test_tree(source.path(), true);
  FixedTime fixed("4000000000");  // later than every time of the tree: nothing is capped
  const std::string image = work.path() + "/stick.img";
  const test::CliRun run = format_with_files(image, source.path());
  ASSERT_EQ(run.status, 0) << run.err;

  for (const test::CheckedPartition& part : test::check_partitions(image, 512)) {
    EXPECT_EQ(part.checker_exit, 0) << "partition " << part.table.number << ":\n" << part.checker_output;
  }
  const std::vector<std::string> parts = extract_partitions(image, work.path());
  ASSERT_EQ(parts.size(), 2u);

  // FAT32 holds folders and regular files; links and the FIFO have no FAT form.
  const std::string fat_out = work.path() + "/fat";
  std::filesystem::create_directory(fat_out);
  const CommandResult mcopy = run_command({"mcopy", "-s", "-n", "-m", "-i", parts[0], "::/", fat_out});
  ASSERT_EQ(mcopy.exit_code, 0) << mcopy.output;
  EXPECT_EQ(test::tree_differences(source.path(), fat_out, {{"Only in", ": fifo"}, {"Only in", ": link"},
                                                            {"Only in", ": long-link"}}),
            std::vector<std::string>{});
  struct stat st {};
  ASSERT_EQ(::stat((fat_out + "/README.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 978307200);
  ASSERT_EQ(::stat((fat_out + "/one").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 315532800) << "1975 is kept as FAT's first moment, 1980-01-01";
  EXPECT_NE(run_command({"mattrib", "-i", parts[0], "::/modes/readonly"}).output.find(" R "), std::string::npos);

  // ext2 holds everything; debugfs writes no FIFO out and lost+found is the file system's own.
  const std::string ext_out = work.path() + "/ext2";
  std::filesystem::create_directory(ext_out);
  const CommandResult rdump = run_command({"debugfs", "-R", "rdump / " + ext_out, parts[1]});
  ASSERT_EQ(rdump.exit_code, 0) << rdump.output;
  EXPECT_EQ(test::tree_differences(source.path(), ext_out, {{"Only in", ": fifo"}, {"Only in", ": lost+found"}}),
            std::vector<std::string>{});
  EXPECT_EQ(stat_field(parts[1], "/hard1", "Inode"), stat_field(parts[1], "/hard2", "Inode"));
  EXPECT_EQ(stat_field(parts[1], "/hard1", "Links"), "2");
  EXPECT_EQ(stat_field(parts[1], "/fifo", "Type"), "FIFO");
  EXPECT_EQ(stat_field(parts[1], "/modes/setuid", "Mode"), "04755");
  EXPECT_EQ(stat_field(parts[1], "/modes/sticky", "Mode"), "01777");
  EXPECT_LT(std::stoull(stat_field(parts[1], "/large.bin", "Blockcount")), 1000u) << "the holes stay holes";
  EXPECT_EQ(stat_field(parts[1], "/large.bin", "Size"), std::to_string(test::kLargeFileBytes));
  if (test::is_root()) {
    EXPECT_EQ(stat_field(parts[1], "/modes/secret", "User"), "123");
    EXPECT_EQ(stat_field(parts[1], "/modes/secret", "Group"), "456");
  }
}

TEST(ContentImage, FixedSourceDateEpochGivesIdenticalImagesAlsoForSeveralDisks) {
  if (!test::have_tool("cmp")) GTEST_SKIP() << "cmp missing";
  test::TempDir source("tree"), work("content");
  test::make_test_tree(source.path(), false);
  FixedTime fixed("1700000000");
  const std::string a = work.path() + "/a.img", b = work.path() + "/b.img", c = work.path() + "/c.img";
  const test::CliRun one = format_with_files(a, source.path());
  ASSERT_EQ(one.status, 0) << one.err;
  // Two disks in one call: the folders are read once and copied to each.
  const test::CliRun two = test::run_cli({"format", "--image", b, "--image", c, "--size", "1G", "--settings",
                                          a + ".ini", "--partitions", "fat32:DATA,ext2:ROOT", "--content",
                                          "1=" + source.path(), "--content", "2=" + source.path(), "--yes"});
  ASSERT_EQ(two.status, 0) << two.err;
  // Byte for byte alike but for the disk signature (bytes 440 to 443), which
  // every disk gets of its own.
  for (const std::string& other : {b, c}) {
    const CommandResult head = run_command({"cmp", "-n", "440", a, other});
    EXPECT_EQ(head.exit_code, 0) << head.output;
    const CommandResult rest = run_command({"cmp", "-i", "444", a, other});
    EXPECT_EQ(rest.exit_code, 0) << rest.output;
  }
}

}  // namespace
}  // namespace kelvorn
