// SPDX-License-Identifier: GPL-3.0-or-later
// Superblock completion and block-group geometry of a new file system, the
// sparse-superblock rule and the group-descriptor table.
#pragma once

#include <cstdint>

#include "ext2/ext2_fs.h"

namespace kelvorn {

// The preset of every file system made here, for a partition of
// fs.partition_length bytes: revision 1 with the filetype, sparse-superblock
// and large-file features, blocks of 1024 << log_block_size bytes (as many as
// fit, at most 2^32 - 1), 5 percent of them reserved, an inode per 4096 bytes.
// Every other field of the image is 0.
void preset_superblock(Ext2Fs& fs, std::uint32_t log_block_size = 2);

// Completes the superblock image preset by the format entry (block count,
// reserved count, log sizes, revision, features; everything else 0), decides
// the group geometry, trims a too-small last group, creates the empty bitmaps
// and descriptor table, reserves the superblock and descriptor copies and fills
// the free counts. Writes nothing. False when the file system does not fit;
// then no bitmap or table exists.
bool init_superblock(Ext2Fs& fs);

// Creates the empty block bitmap, inode bitmap and descriptor table of the
// settled geometry; false without memory, and then none of them exists.
bool create_tables(Ext2Fs& fs);

// Marks the blocks of every group's superblock and descriptor-table copy in
// the block bitmap.
void mark_superblock_copies(Ext2Fs& fs);

// The moment of the format in s_wtime, s_mtime and s_lastcheck.
void stamp_superblock_times(Ext2SuperBlock& sb, std::uint32_t now);

// True when group g carries a superblock copy and a descriptor-table copy.
bool group_has_super(const Ext2SuperBlock& super, std::uint32_t group);

// True when n is 0, 1 or a positive power of base.
bool is_power_of(std::uint32_t n, std::uint32_t base);

// desc_blocks x block_size zero bytes in fs.group_desc; false without memory.
bool alloc_group_desc(Ext2Fs& fs);
void free_group_desc(Ext2Fs& fs);

// First block of group g.
inline std::uint32_t group_first_block(const Ext2Fs& fs, std::uint32_t group) {
  return fs.super->s_first_data_block + group * fs.super->s_blocks_per_group;
}

// Blocks of the last group when it is shorter than the others; 0 when it is full.
inline std::uint32_t last_group_blocks(const Ext2SuperBlock& super) {
  const std::uint32_t per_group = super.s_blocks_per_group;
  return per_group == 0 ? 0 : (super.s_blocks_count - super.s_first_data_block) % per_group;
}

// The first inode that may be handed out: s_first_ino, or 11 for revision 0.
inline std::uint32_t first_usable_inode(const Ext2SuperBlock& super) {
  return super.s_rev_level == kExt2GoodOldRev ? kExt2GoodOldFirstIno : super.s_first_ino.get();
}

// Bytes of an inode record: s_inode_size, or 128 for revision 0.
inline std::uint32_t inode_record_size(const Ext2SuperBlock& super) {
  return super.s_rev_level == kExt2GoodOldRev ? kExt2GoodOldInodeSize : super.s_inode_size.get();
}

}  // namespace kelvorn
