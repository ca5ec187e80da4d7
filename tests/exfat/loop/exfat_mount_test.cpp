// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of today's files written into exFAT (see exfat_test_tree.h), read
// back through another implementation, mount.exfat-fuse, and the kernel's
// driver where this machine has it, on a loop device over the partition:
// `diff -r` finds the copy equal to the source.
#include <gtest/gtest.h>

#include <string>

#include "content/source_tree.h"
#include "tests/exfat/exfat_test_tree.h"
#include "tests/exfat/exfat_test_volume.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

using test::GiB;
using test::run_command;

class ExfatMount : public ::testing::Test {
 protected:
  void SetUp() override {
    KELVORN_SKIP_UNLESS(test::needs_loop_devices({"diff"}));
    ASSERT_NO_FATAL_FAILURE(test::make_exfat_tree(source_.path()));
    std::string why;
    ASSERT_TRUE(scan_source_tree(source_.path(), {}, &tree_, &why)) << why;
    Outcome failed = volume_.format("TREE", &tree_);
    ASSERT_FALSE(failed) << failed->message();
  }

  test::TempDir source_{"exfat-tree"};
  SourceTree tree_;
  test::ExfatTestVolume volume_{{63 * 512, 8 * GiB, 512}, "exfat-mount"};
};

TEST_F(ExfatMount, ReadsBackThroughFuse) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"mount.exfat-fuse"}));
  test::LoopDevice loop(volume_.partition());
  ASSERT_FALSE(loop.device().empty());
  test::TempDir mount_point("exfat-fuse");
  const test::CommandResult mount = run_command({"mount.exfat-fuse", "-o", "ro", loop.device(), mount_point.path()});
  ASSERT_EQ(mount.exit_code, 0) << mount.output;
  EXPECT_EQ(test::exfat_tree_differences(source_.path(), mount_point.path()), "");
  EXPECT_EQ(run_command({"umount", mount_point.path()}).exit_code, 0);
}

TEST_F(ExfatMount, ReadsBackThroughTheKernel) {
  test::LoopDevice loop(volume_.partition());
  ASSERT_FALSE(loop.device().empty());
  test::TempDir mount_point("exfat-kernel");
  const test::CommandResult mount = run_command({"mount", "-t", "exfat", "-o", "ro", loop.device(), mount_point.path()});
  if (mount.exit_code != 0) GTEST_SKIP() << "the kernel mounts no exfat here: " << mount.output;
  EXPECT_EQ(test::exfat_tree_differences(source_.path(), mount_point.path()), "");
  EXPECT_EQ(run_command({"umount", mount_point.path()}).exit_code, 0);
}

}  // namespace
}  // namespace kelvorn
