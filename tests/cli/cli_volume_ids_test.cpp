// SPDX-License-Identifier: GPL-3.0-or-later
// Volume ids of one run: eight FAT32 partitions formatted with a fixed clock
// (SOURCE_DATE_EPOCH) get eight different ids, as blkid reads them, and the
// same eight again when the run is repeated.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/image_checks.h"
#include "tests/support/image_partitions.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

std::vector<std::string> formatted_ids() {
  test::TempDir dir("cli-ids");
  const std::string image = dir.path() + "/stick.img";
  test::CliRun run = test::run_cli({"format", "--image", image, "--size", "2G", "--partitions",
                                    "fat32:P1,fat32:P2,fat32:P3,fat32:P4,fat32:P5,fat32:P6,fat32:P7,fat32:P8", "--yes",
                                    "--settings", dir.path() + "/s.ini"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> ids;
  for (const test::DumpedPartition& part : test::sfdisk_partitions(image, 512)) {
    if (part.type == 0x05) continue;
    const std::string file = dir.path() + "/p" + std::to_string(part.number);
    EXPECT_TRUE(test::extract_sparse_range(image, part.start * 512, part.size * 512, file));
    test::CommandResult probe = test::run_command({"blkid", "-p", "-o", "value", "-s", "UUID", file});
    std::string id = probe.output;
    while (!id.empty() && id.back() == '\n') id.pop_back();
    ids.push_back(id);
  }
  return ids;
}

TEST(CliVolumeIds, EightFat32PartitionsOfOneRunGetEightIds) {
  for (const char* tool : {"sfdisk", "blkid"}) {
    if (!test::have_tool(tool)) GTEST_SKIP() << tool << " is missing";
  }
  setenv("SOURCE_DATE_EPOCH", "1265553010", 1);
  const std::vector<std::string> ids = formatted_ids();
  ASSERT_EQ(ids.size(), 8u);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 8u) << testing::PrintToString(ids);
  // The first partition starts at sector 63: the clock's seconds in 1/65536 seconds, plus 63.
  EXPECT_EQ(ids[0], "CE72-003F");
  EXPECT_EQ(formatted_ids(), ids) << "the same ids with the same clock";
  unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace
}  // namespace kelvorn
