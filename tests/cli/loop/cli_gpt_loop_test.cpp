// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli format with a GPT on loop devices (as root): the kernel's
// partitions match the table after the hand-back, for 512- and 4096-byte
// sectors, every partition passes its checker on its partition device, and
// sgdisk finds no problems through the device.
//
// sgdisk opens the disk for writing as it starts: where udev runs, its closing
// has the kernel re-read the table (which drops every partition for a moment,
// or for good where the kernel parses no tables). So it runs last, and udev's
// answer to it has passed before the disk is detached.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/image_checks.h"
#include "tests/support/gpt_fields.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

TEST(CliGptLoop, TheKernelShowsTheGptPartitionsForEitherSectorSize) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices({"sgdisk", "fsck.fat", "e2fsck"}));
  for (std::uint32_t sector : {512u, 4096u}) {
    SCOPED_TRACE(sector);
    test::TempImage image(1ull << 30, "gptloop");
    test::LoopDevice loop(image.path(), sector);
    ASSERT_FALSE(loop.device().empty()) << "no free loop device";
    test::TempDir dir("gptloop");
    const test::CliRun run =
        test::run_cli(DiskSource::system(), {"format", "--device", loop.device(), "--all", "--yes", "--table", "gpt",
                                             "--partitions", "fat32:A,ext2:B,fat32:C", "--settings",
                                             dir.path() + "/s.ini"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(run.err.find("not yet seen"), std::string::npos) << run.err;

    const std::uint64_t sectors = (1ull << 30) / sector;
    const test::SeenGpt seen = test::expect_gpt_fields(
        test::file_reader(loop.device()), sector, sectors,
        {{kGptTypeBasicData, u"A"}, {kGptTypeLinuxData, u"B"}, {kGptTypeBasicData, u"C"}});
    ASSERT_EQ(seen.spans.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      const std::string part = loop.name() + "p" + std::to_string(k + 1);
      const std::string sys = "/sys/block/" + loop.name() + "/" + part;
      ASSERT_TRUE(std::filesystem::exists(sys)) << sys;
      const std::uint64_t units = sector / 512;
      EXPECT_EQ(std::stoull(test::run_command({"cat", sys + "/start"}).output), seen.spans[k].first_lba * units);
      EXPECT_EQ(std::stoull(test::run_command({"cat", sys + "/size"}).output),
                (seen.spans[k].last_lba - seen.spans[k].first_lba + 1) * units);
      const test::CommandResult checked = k == 1 ? test::run_command({"e2fsck", "-fn", "/dev/" + part})
                                                 : test::run_command({"fsck.fat", "-n", "/dev/" + part});
      EXPECT_EQ(checked.exit_code, 0) << part << ": " << checked.output;
    }
    const test::CommandResult verdict = test::run_command({"sgdisk", "-v", loop.device()});
    EXPECT_NE(verdict.output.find("No problems found"), std::string::npos) << verdict.output;
    test::settle_udev();
  }
}

}  // namespace
}  // namespace kelvorn
