// SPDX-License-Identifier: GPL-3.0-or-later
// Directory records and the special inodes on an in-memory file system: the
// root, lost+found, the reserved and bad-block inodes, and how a link splits
// the record with room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ext2/directory.h"
#include "ext2/inode.h"
#include "ext2/special_inodes.h"
#include "ext2/superblock.h"
#include "ext2/zero_blocks.h"
#include "disk/disk.h"
#include "tests/ext2_format/ext2_test_disk.h"

namespace kelvorn::test {
namespace {

// Has to match the block size MemoryFs is built with, since buffers of this length go straight to
// read_block() and write_block().
constexpr std::uint64_t kBlock = 4096;

// The pointer refers to the block's own storage, so it shows whatever the buffer holds after the
// next read_block(). The offset must be the start of a record; nothing checks it.
const Ext2DirEntry* entry_in(const std::vector<std::uint8_t>& block, std::uint32_t offset) {
  return reinterpret_cast<const Ext2DirEntry*>(block.data() + offset);
}

// Names in directory records have no terminator, so the length comes from name_len.
std::string name_of(const Ext2DirEntry* e) { return std::string(ext2_dir_entry_name(e), e->name_len); }

class SpecialInodes : public ::testing::Test {
 protected:
  // The inode tables are zeroed before any inode is made; doing it later would wipe the records
  // written by then.
  void SetUp() override {
    ASSERT_TRUE(m.ready);
    ASSERT_TRUE(zero_inode_tables(m.fs));
  }
  // With 4096-byte blocks this is a 1 GiB file system.
  MemoryFs m{262144};
};

TEST_F(SpecialInodes, RootLostFoundReservedAndBadBlocks) {
  const std::uint32_t free_inodes = m.image.s_free_inodes_count;
  // The root comes first because lost+found is linked into it.
  ASSERT_TRUE(create_root_dir(m.fs));
  ASSERT_TRUE(create_lost_found(m.fs));
  ASSERT_TRUE(reserve_inodes(m.fs));
  ASSERT_TRUE(create_badblocks_inode(m.fs));
  EXPECT_EQ(m.fs.umask, 077u);

  Ext2Inode root, lost, bad;
  ASSERT_TRUE(read_inode(m.fs, 2, &root));
  ASSERT_TRUE(read_inode(m.fs, 11, &lost));
  ASSERT_TRUE(read_inode(m.fs, 1, &bad));
  // The root keeps all of 0777 because it is made before create_lost_found() sets the umask to
  // 077, which leaves lost+found with 0700.
  EXPECT_EQ(root.i_mode, 040777);
  // The three links are the root's own ".", its "..", which points to itself, and the ".." of
  // lost+found.
  EXPECT_EQ(root.i_links_count, 3);
  EXPECT_EQ(root.i_uid, 0);
  EXPECT_EQ(lost.i_mode, 040700);
  EXPECT_EQ(lost.i_size, 16384u);
  // i_blocks counts units of 512 bytes: 16384 / 512 = 32.
  EXPECT_EQ(lost.i_blocks, 32u);
  EXPECT_EQ(bad.i_mode, 0);
  EXPECT_EQ(bad.i_links_count, 0);
  // The table was zeroed in SetUp(), so a time that is not zero proves the record was really
  // written.
  EXPECT_NE(bad.i_ctime, 0u);

  // Root takes the lowest free block, lost+found the next four, in order.
  const std::uint32_t first_free = 4 + 1024;
  // Group 0's inode table takes 32768 * 128 / 4096 = 1024 blocks after the first four, so blocks 0
  // to 1027 are in use.
  EXPECT_EQ(root.i_block[0], first_free);
  for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(lost.i_block[k], first_free + 1 + k);

  // The split of "..": "." 12, ".." 12, "lost+found" at 24 with the rest.
  std::vector<std::uint8_t> block(kBlock);
  ASSERT_TRUE(read_block(m.fs, root.i_block[0], block.data()));
  struct {
    std::uint32_t at, ino, rec_len;
    const char* name;
  } records[] = {{0, 2, 12, "."}, {12, 2, 12, ".."}, {24, 11, 4072, "lost+found"}};
  for (const auto& r : records) {
    EXPECT_EQ(entry_in(block, r.at)->inode, r.ino) << r.name;
    EXPECT_EQ(entry_in(block, r.at)->rec_len, r.rec_len) << r.name;
    EXPECT_EQ(entry_in(block, r.at)->file_type, kExt2FtDir) << r.name;
    EXPECT_EQ(name_of(entry_in(block, r.at)), r.name);
  }
  ASSERT_TRUE(read_block(m.fs, lost.i_block[0], block.data()));
  EXPECT_EQ(entry_in(block, 0)->inode, 11u);
  EXPECT_EQ(entry_in(block, 12)->inode, 2u);
  // The spare blocks each hold one unused record that spans the block, so a walk by rec_len still
  // ends at the block's edge.
  for (std::uint32_t k = 1; k < 4; ++k) {
    ASSERT_TRUE(read_block(m.fs, lost.i_block[k], block.data()));
    EXPECT_EQ(entry_in(block, 0)->inode, 0u);
    EXPECT_EQ(entry_in(block, 0)->rec_len, kBlock);
  }

  for (std::uint32_t i = 1; i <= 12; ++i) EXPECT_EQ(bitmap_test(*m.fs.inode_map, i), i <= 11) << i;
  // Inodes 1 to 10 and lost+found make 11. The root is inode 2 and already in use when
  // reserve_inodes() runs, and it is counted once.
  EXPECT_EQ(m.image.s_free_inodes_count, free_inodes - 11);
  EXPECT_EQ(m.fs.group_desc[0].bg_free_inodes_count, 32768 - 11);
  EXPECT_EQ(m.fs.group_desc[0].bg_used_dirs_count, 2);
}

// First fit: an in-use record splits when its own need plus the new one fit exactly.
TEST_F(SpecialInodes, LinkSplitsTheFirstRecordWithRoom) {
  ASSERT_TRUE(create_root_dir(m.fs));
  Ext2Inode root;
  ASSERT_TRUE(read_inode(m.fs, 2, &root));
  // A record needs 8 bytes plus its name, rounded up to 4: 12 for "a" and 20 for "lost+found". A
  // first record of 32 bytes just holds both; one of 28 is 4 bytes short.
  for (std::uint32_t first_len : {32u, 28u}) {
    std::vector<std::uint8_t> block(kBlock, 0);
    auto* a = reinterpret_cast<Ext2DirEntry*>(block.data());
    a->inode = 5;
    a->rec_len = static_cast<std::uint16_t>(first_len);
    a->name_len = 1;
    ext2_dir_entry_name(a)[0] = 'a';
    auto* b = reinterpret_cast<Ext2DirEntry*>(block.data() + first_len);
    b->inode = 6;
    b->rec_len = static_cast<std::uint16_t>(kBlock - first_len);
    b->name_len = 1;
    ext2_dir_entry_name(b)[0] = 'b';
    ASSERT_TRUE(write_block(m.fs, root.i_block[0], block.data()));
    // Inode 12 is not allocated in this test; link_entry() takes the number as given.
    ASSERT_TRUE(link_entry(m.fs, 2, 12, kExt2FtDir, "lost+found"));
    ASSERT_TRUE(read_block(m.fs, root.i_block[0], block.data()));
    // With 28 bytes the search moves on to "b" at 28, which keeps 12 bytes, so the new record
    // starts at 40 and takes the remaining 4056.
    const std::uint32_t at = first_len == 32 ? 12 : first_len + 12;
    EXPECT_EQ(entry_in(block, at)->inode, 12u) << first_len;
    EXPECT_EQ(name_of(entry_in(block, at)), "lost+found");
    EXPECT_EQ(entry_in(block, at)->rec_len, first_len == 32 ? 20u : kBlock - at);
    EXPECT_EQ(entry_in(block, 0)->rec_len, first_len == 32 ? 12u : first_len);
  }
  Ext2Inode after;
  ASSERT_TRUE(read_inode(m.fs, 2, &after));
  // The whole inode is compared, link count included, so the link that a subdirectory adds to its
  // parent is not counted by link_entry().
  EXPECT_EQ(std::memcmp(&after, &root, sizeof root), 0) << "linking never grows the directory";

  // Sixteen records that each need exactly their length leave no room at all.
  std::vector<std::uint8_t> full(kBlock, 0);
  for (std::uint32_t at = 0; at < kBlock; at += 256) {
    auto* e = reinterpret_cast<Ext2DirEntry*>(full.data() + at);
    e->inode = 20 + at / 256;
    e->rec_len = 256;
    // 8 + 245 = 253 rounds up to 256, the full record, so not even the 12 bytes for "x" can be
    // split off.
    e->name_len = 245;
  }
  ASSERT_TRUE(write_block(m.fs, root.i_block[0], full.data()));
  EXPECT_FALSE(link_entry(m.fs, 2, 12, kExt2FtDir, "x"));
  std::vector<std::uint8_t> back(kBlock);
  ASSERT_TRUE(read_block(m.fs, root.i_block[0], back.data()));
  EXPECT_EQ(back, full);
}

TEST_F(SpecialInodes, NoFileTypeFeatureAndFailedMkdir) {
  // Cleared before the root is made, because the feature decides whether records carry a file
  // type.
  m.image.s_feature_incompat = 0;
  ASSERT_TRUE(create_root_dir(m.fs));
  Ext2Inode root;
  ASSERT_TRUE(read_inode(m.fs, 2, &root));
  std::vector<std::uint8_t> block(kBlock);
  ASSERT_TRUE(read_block(m.fs, root.i_block[0], block.data()));
  EXPECT_EQ(entry_in(block, 0)->file_type, 0);
  EXPECT_EQ(entry_in(block, 12)->file_type, 0);

  // make_directory failing records nothing, and the umask is set before the attempt.
  const std::uint32_t free_blocks = m.image.s_free_blocks_count, free_inodes = m.image.s_free_inodes_count;
  // Counting from the writes already made lets the root stand and fails the very next write and
  // those after it.
  m.script.fail_from(DeviceOp::Write, m.script.count(DeviceOp::Write) + 1);
  EXPECT_FALSE(create_lost_found(m.fs));
  EXPECT_EQ(m.fs.umask, 077u);
  EXPECT_EQ(m.image.s_free_blocks_count, free_blocks);
  EXPECT_EQ(m.image.s_free_inodes_count, free_inodes);
  EXPECT_FALSE(bitmap_test(*m.fs.inode_map, 11));
}

}  // namespace
}  // namespace kelvorn::test
