// SPDX-License-Identifier: GPL-3.0-or-later
// What tells the disks of a run apart and what a new table leaves of the old
// one: every disk gets a signature of its own (sfdisk's label-id), the same
// again for the same image under SOURCE_DATE_EPOCH; a GPT the new table
// replaces is gone for wipefs, blkid and gdisk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/image_checks.h"
#include "tests/support/image_partitions.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

std::string label_id(const std::string& image) {
  std::string dump;
  test::sfdisk_partitions(image, 512, &dump);
  const std::size_t at = dump.find("label-id: ");
  return at == std::string::npos ? std::string() : dump.substr(at + 10, dump.find('\n', at) - at - 10);
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScopedEpoch {
 public:
  explicit ScopedEpoch(const char* value) { test::set_environment("SOURCE_DATE_EPOCH", value); }
  ~ScopedEpoch() { test::set_environment("SOURCE_DATE_EPOCH", ""); }
};

TEST(DiskSignature, EveryDiskOfEveryRunGetsItsOwn) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"sfdisk"}));
  test::TempDir dir("signatures");
  auto image = [&](int k) { return dir.path() + "/stick" + std::to_string(k) + ".img"; };
  const std::vector<std::string> common = {"--size", "256M", "--partitions", "fat32:A,ext2:B", "--yes",
                                           "--settings", dir.path() + "/s.ini"};
  auto format = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "format");
    args.insert(args.end(), common.begin(), common.end());
    test::CliRun run = test::run_cli(args);
    EXPECT_EQ(run.status, 0) << run.err << run.out;
  };
  format({"--image", image(1), "--image", image(2), "--image", image(3)});  // three disks in one run
  format({"--image", image(4)});
  format({"--image", image(5)});
  std::set<std::string> ids;
  for (int k = 1; k <= 5; ++k) {
    const std::string id = label_id(image(k));
    EXPECT_FALSE(id.empty() || id == "0x00000000") << image(k);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 5u) << testing::PrintToString(ids);
}

TEST(DiskSignature, UnderSourceDateEpochTheSameImageComesOutTheSame) {
  if (!test::have_tool("sfdisk") || !test::have_tool("cmp")) GTEST_SKIP() << "needs sfdisk and cmp";
  test::TempDir dir("epoch");
  const std::string a = dir.path() + "/a.img", b = dir.path() + "/b.img";
  ScopedEpoch epoch("1767225600");
  auto format = [&](const std::vector<std::string>& images) {
    std::vector<std::string> args{"format"};
    for (const std::string& image : images) args.insert(args.end(), {"--image", image});
    args.insert(args.end(), {"--size", "256M", "--yes", "--settings", dir.path() + "/s.ini"});
    test::CliRun run = test::run_cli(args);
    EXPECT_EQ(run.status, 0) << run.err << run.out;
  };
  format({a, b});
  std::filesystem::rename(a, a + ".first");
  std::filesystem::rename(b, b + ".first");
  format({a});
  format({b});
  for (const std::string& image : {a, b}) {
    const test::CommandResult same = test::run_command({"cmp", image, image + ".first"});
    EXPECT_EQ(same.exit_code, 0) << "two runs of one image differ: " << same.output;
  }
  EXPECT_NE(label_id(a), label_id(b)) << "two disks of one run share their signature";
}

// A GPT made by sfdisk on a 64 MiB image: protective MBR, header at sector 1,
// backup header at the last sector.
bool make_gpt(const std::string& image) {
  test::CommandResult made = test::run_command(
      {"sh", "-c", "printf 'label: gpt\\n,16M\\n,\\n' | sfdisk --quiet '" + image + "'"});
  return made.exit_code == 0;
}

TEST(OldGpt, TheNewTableLeavesNoGptBehind) {
  for (const char* tool : {"sfdisk", "wipefs", "blkid"}) {
    if (!test::have_tool(tool)) GTEST_SKIP() << tool << " is missing";
  }
  test::TempImage image(64ull << 20, "old-table");
  ASSERT_TRUE(make_gpt(image.path()));
  ASSERT_NE(test::run_command({"wipefs", "-n", image.path()}).output.find("gpt"), std::string::npos);
  const std::string before = file_bytes(image.path());

  test::TempDir dir("gpt");
  test::CliRun run = test::run_cli({"format", "--image", image.path(), "--partitions", "fat32:A", "--yes",
                                    "--settings", dir.path() + "/s.ini"});
  ASSERT_EQ(run.status, 0) << run.err;

  const test::CommandResult wipefs = test::run_command({"wipefs", "-n", image.path()});
  EXPECT_EQ(wipefs.output.find("gpt"), std::string::npos) << wipefs.output;
  EXPECT_NE(wipefs.output.find("dos"), std::string::npos) << wipefs.output;
  const test::CommandResult blkid = test::run_command({"blkid", "-p", image.path()});
  EXPECT_NE(blkid.output.find("PTTYPE=\"dos\""), std::string::npos) << blkid.output;
  EXPECT_EQ(blkid.output.find("gpt"), std::string::npos) << blkid.output;
  if (test::have_tool("gdisk")) {
    const test::CommandResult gdisk = test::run_command({"gdisk", "-l", image.path()});
    EXPECT_NE(gdisk.output.find("GPT: not present"), std::string::npos) << gdisk.output;
  }
  // The headers' sectors are zeroed; the GPT's partition entries (sectors 2
  // to 33 and before the backup header) lie outside the new table and stay.
  const std::string after = file_bytes(image.path());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(512, 512), std::string(512, '\0'));
  EXPECT_EQ(after.substr(after.size() - 512), std::string(512, '\0'));
  EXPECT_TRUE(after.substr(1024, 32 * 512) == before.substr(1024, 32 * 512));
}

}  // namespace
}  // namespace kelvorn
