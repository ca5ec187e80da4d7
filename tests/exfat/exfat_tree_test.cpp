// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of today's files written into exFAT (see exfat_test_tree.h):
// fsck.exfat finds nothing to mend and sleuthkit lists every entry but the
// symbolic link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "content/source_tree.h"
#include "tests/exfat/exfat_test_tree.h"
#include "tests/exfat/exfat_test_volume.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

using test::GiB;
using test::run_command;

TEST(ExfatTree, IsCleanAndListed) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"fsck.exfat", "fls"}));
  test::TempDir source("exfat-tree");
  ASSERT_NO_FATAL_FAILURE(test::make_exfat_tree(source.path()));
  SourceTree tree;
  std::string why;
  ASSERT_TRUE(scan_source_tree(source.path(), {}, &tree, &why)) << why;
  // 8 GiB at sector 63: the FAT and the heap are still on 1 MiB disk boundaries.
  test::ExfatTestVolume volume({63 * 512, 8 * GiB, 512}, "exfat-tree");
  Outcome failed = volume.format("TREE", &tree);
  ASSERT_FALSE(failed) << failed->message();
  EXPECT_TRUE(test::fsck_clean(volume.partition()));

  const test::CommandResult listing = run_command({"fls", "-r", "-p", "-f", "exfat", volume.partition()});
  ASSERT_EQ(listing.exit_code, 0) << listing.output;
  std::size_t listed = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(source.path())) {
    const std::string relative = item.path().lexically_relative(source.path()).string();
    const bool found = listing.output.find(":\t" + relative + "\n") != std::string::npos;
    if (item.is_symlink()) {
      EXPECT_FALSE(found) << relative << " is left out";
    } else {
      ++listed;
      EXPECT_TRUE(found) << relative << "\n" << listing.output;
    }
  }
  EXPECT_EQ(listed, 500u + 20 + 11);
}

}  // namespace
}  // namespace kelvorn
