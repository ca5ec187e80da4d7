// SPDX-License-Identifier: GPL-3.0-or-later
// Sizes the command line refuses: the message, and on its next line what was
// wrong, in one disk's run and in a batch alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/image_checks.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

TEST(SizeMessages, NameTheTotalOrThePartition) {
  test::TempDir dir("sizes");
  // 256 MiB: 32 cylinders of 7.84 MiB; the default plan's equal split is 8 each.
  struct Case {
    std::vector<std::string> sizes;
    std::string message;
  };
  const Case cases[] = {
      {{"--cylinders", "5,5,5,5"},
       "Wrong Sizes entered!\nthe sizes add up to 20 cylinders (156.88 MB); the disk holds 32 cylinders (251.02 MB)"},
      {{"--cylinders", "3,10,10,9"}, "Size must be at least 32 MB!\nPartition 1 FAT32 (SWAP): 3 cylinders (23.53 MB)"},
      {{"--sizes", "100M,100M,100M"},
       "Size too big!\nthe sizes add up to 36 cylinders (282.39 MB); the disk holds 32 cylinders (251.02 MB)"},
  };
  for (const Case& c : cases) {
    for (int disks : {1, 2}) {
      SCOPED_TRACE(testing::PrintToString(c.sizes) + (disks == 1 ? ", one disk" : ", a batch"));
      std::vector<std::string> args{"format", "--image", dir.path() + "/a.img", "--size", "256M", "--yes",
                                    "--settings", dir.path() + "/s.ini"};
      if (disks == 2) args.insert(args.begin() + 3, {"--image", dir.path() + "/b.img"});
      args.insert(args.end(), c.sizes.begin(), c.sizes.end());
      test::CliRun run = test::run_cli(args);
      EXPECT_EQ(run.status, 1) << run.err << run.out;
      // A batch puts the detail after the message on the disk's line.
      std::string wanted = c.message;
      if (disks == 2) wanted.replace(wanted.find('\n'), 1, " ");
      EXPECT_NE((run.err + run.out).find(wanted), std::string::npos) << run.err << run.out;
    }
  }
}

}  // namespace
}  // namespace kelvorn
