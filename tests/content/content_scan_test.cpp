// SPDX-License-Identifier: GPL-3.0-or-later
// The folder model, and the room the writers say a tree takes against what the
// checkers find taken after the format.
#include <gtest/gtest.h>

#include <regex>

#include "ext2/format_ext2.h"
#include "fat32/format_fat32.h"
#include "content/source_tree.h"
#include "tests/cli/image_checks.h"
#include "tests/content/test_tree.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

// Searches only the direct children of entry `dir`, where index 0 is the root. A missing name
// throws, which GoogleTest reports as a failure, so callers need no check. The reference points
// into tree.entries and lasts only as long as that stays unchanged.
const SourceEntry& find(const SourceTree& tree, const std::string& name, std::size_t dir = 0) {
  for (std::size_t child : tree.entries[dir].children) {
    if (tree.entries[child].name == name) return tree.entries[child];
  }
  throw std::runtime_error("no entry " + name);
}

TEST(SourceTreeScan, KindsLinksHolesAndOrder) {
  test::TempDir source("tree");
  test::make_test_tree(source.path(), false);
  SourceTree tree;
  std::string message;
  ASSERT_TRUE(scan_source_tree(source.path(), {}, &tree, &message)) << message;

  std::vector<std::string> names;
  for (std::size_t child : tree.root_entry().children) names.push_back(tree.entries[child].name);
  // std::string compares bytes, so upper case sorts before lower case: README.TXT comes before
  // deep.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(find(tree, "fifo").kind, SourceKind::Fifo);
  EXPECT_EQ(find(tree, "long-link").link_target, std::string(120, 'x'));
  EXPECT_EQ(find(tree, "deep").kind, SourceKind::Directory);
  const SourceEntry& hard1 = find(tree, "hard1");
  const SourceEntry& hard2 = find(tree, "hard2");
  EXPECT_EQ(hard1.links, 2u);
  // Two names of one file are tied together by an equal link_first, while each entry carries the
  // link count of 2.
  EXPECT_EQ(hard2.link_first, hard1.link_first);
  const SourceEntry& sparse = find(tree, "sparse.img");
  ASSERT_EQ(sparse.extents.size(), 2u) << "data at 0 and at 10 MiB, holes between";
  EXPECT_EQ(sparse.extents[1].offset, 10u << 20);
  std::size_t modes = 0;
  // find() takes a folder's index, not its entry, so the loop looks up the index of "modes" for
  // the search one level down.
  for (std::size_t child : tree.root_entry().children) modes = tree.entries[child].name == "modes" ? child : modes;
  EXPECT_EQ(find(tree, "setuid", modes).mode, 04755u);
}

TEST(SourceTreeScan, LatestTimeAndOwnerApplyToEveryEntry) {
  test::TempDir source("tree");
  test::make_test_tree(source.path(), false);
  SourceScanOptions options;
  // 2001-09-09 01:46:40 UTC, later than README.TXT's time, so that the test sees both a cap and a
  // time left alone.
  options.latest_time = 1000000000;
  options.uid = 0;
  // A group other than 0, since files made by root could belong to group 0 even if the option had
  // no effect.
  options.gid = 7;
  SourceTree tree;
  std::string message;
  ASSERT_TRUE(scan_source_tree(source.path(), options, &tree, &message)) << message;
  for (const SourceEntry& entry : tree.entries) {
    EXPECT_LE(entry.mtime, 1000000000) << entry.path;
    EXPECT_LE(entry.ctime, 1000000000) << entry.path;
    EXPECT_LE(entry.atime, 1000000000) << entry.path;
    EXPECT_EQ(entry.gid, 7u) << entry.path;
  }
  // 978307200 is 2001-01-01 00:00:00 UTC, below the limit: the option lowers later times and
  // doesn't set all of them.
  EXPECT_EQ(find(tree, "README.TXT").mtime, 978307200) << "an earlier time is kept";
}

// The writers' measure of a tree is exactly what the checkers find taken.
TEST(ContentMeasure, MatchesWhatTheFormatTakes) {
  if (!test::have_image_checkers() || !test::have_tool("dumpe2fs")) GTEST_SKIP() << "checkers missing";
  test::TempDir source("tree"), work("measure");
  test::make_test_tree(source.path(), false);
  const std::string image = work.path() + "/m.img";
  const test::CliRun run =
      test::run_cli({"format", "--image", image, "--size", "512M", "--settings", image + ".ini", "--partitions",
                     "fat32:DATA,ext2:ROOT", "--content", "1=" + source.path(), "--content", "2=" + source.path(),
                     "--yes"});
  ASSERT_EQ(run.status, 0) << run.err;
  SourceTree tree;
  std::string message;
  // Scans the same folder that the format has just read, so that the measure and the image
  // describe the same tree.
  ASSERT_TRUE(scan_source_tree(source.path(), {}, &tree, &message)) << message;
  const std::vector<test::DumpedPartition> parts = test::sfdisk_partitions(image, 512);
  ASSERT_EQ(parts.size(), 2u);
  const DiskGeometryEx geometry = test::image_geometry();

  FatGeometry fat;
  // The geometry functions return something false on success, hence ASSERT_FALSE here and for
  // ext2.
  ASSERT_FALSE(fat_compute_geometry(parts[0].size * 512, geometry.Geometry, &fat));
  const FatContentRoom fat_room = fat_content_room(fat, tree);
  const std::uint64_t needed = fat_room.needed_bytes, room = fat_room.room_bytes;
  const std::string fat_file = work.path() + "/fat.img", ext_file = work.path() + "/ext.img";
  ASSERT_TRUE(test::extract_sparse_range(image, parts[0].start * 512, parts[0].size * 512, fat_file));
  ASSERT_TRUE(test::extract_sparse_range(image, parts[1].start * 512, parts[1].size * 512, ext_file));
  const std::string fsck = test::run_command({"fsck.fat", "-n", fat_file}).output;
  std::smatch m;
  // The match refers into the searched string, so the tool's output is kept in a named variable
  // for as long as `m` is read.
  ASSERT_TRUE(std::regex_search(fsck, m, std::regex("(\\d+)/(\\d+) clusters"))) << fsck;
  // fsck.fat prints used/total clusters, and the room divided by the total gives the cluster size.
  // With 250/1000 clusters and a room of 4096000 bytes, a cluster is 4096 bytes and the need must
  // be 1024000.
  const std::uint64_t cluster = room / std::stoull(m[2].str());
  EXPECT_EQ(std::stoull(m[1].str()) * cluster, needed);

  Ext2Geometry ext2;
  ASSERT_FALSE(ext2_compute_geometry(parts[1].size * 512, geometry, &ext2));
  const Ext2ContentRoom ext = ext2_content_room(ext2, tree);
  const std::string dump = test::run_command({"dumpe2fs", "-h", ext_file}).output;
  ASSERT_TRUE(std::regex_search(dump, m, std::regex("Free blocks:\\s+(\\d+)"))) << dump;
  // The writer's free count is that of the file system before the tree goes in, so free minus
  // needed must equal what dumpe2fs finds afterwards; inodes are compared the same way.
  EXPECT_EQ(std::stoull(m[1].str()), ext.free_blocks - ext.needed_blocks);
  ASSERT_TRUE(std::regex_search(dump, m, std::regex("Free inodes:\\s+(\\d+)"))) << dump;
  EXPECT_EQ(std::stoull(m[1].str()), ext.free_inodes - ext.needed_inodes);
}

}  // namespace
}  // namespace kelvorn
