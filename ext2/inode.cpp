// SPDX-License-Identifier: GPL-3.0-or-later
// Inode records and whole blocks, addressed by number.
#include "ext2/inode.h"

namespace kelvorn {

// Turns inode and block numbers into byte offsets inside the partition and moves one record or one
// whole block at a time through ext2_read and ext2_write. Both inode transfers go through
// locate_inode, so a number it rejects never reaches the disk, while the block transfers test the
// number against s_blocks_count themselves. Inode numbers start at 1, which is why group and index
// are taken from inode - 1.
std::uint32_t inode_group(const Ext2Fs& fs, std::uint32_t inode) {
  const std::uint32_t per_group = fs.super->s_inodes_per_group;
  return per_group == 0 || inode == 0 ? 0 : (inode - 1) / per_group;
}

bool locate_inode(const Ext2Fs& fs, std::uint32_t inode, std::uint64_t* offset) {
  *offset = 0;
  const Ext2SuperBlock& sb = *fs.super;
  if (inode == 0 || inode > sb.s_inodes_count || sb.s_inodes_per_group == 0) return false;
  const std::uint32_t group = (inode - 1) / sb.s_inodes_per_group;
  // With 8192 inodes per group, inode 8192 is index 8191 of group 0 and inode 8193 is index 0 of
  // group 1.
  const std::uint32_t index = (inode - 1) % sb.s_inodes_per_group;
  // An inode table not yet placed would put the record over the boot block.
  if (!fs.group_desc || group >= fs.group_desc_count || fs.group_desc[group].bg_inode_table == 0) return false;
  *offset = ext2_block_offset(fs, fs.group_desc[group].bg_inode_table) +
            std::uint64_t{index} * kExt2InodeRecordSize;
  return true;
}

bool read_inode(Ext2Fs& fs, std::uint32_t inode, Ext2Inode* record) {
  std::uint64_t offset = 0;
  return locate_inode(fs, inode, &offset) && ext2_read(fs, offset, sizeof(Ext2Inode), record);
}

bool write_inode(Ext2Fs& fs, std::uint32_t inode, const Ext2Inode& record) {
  std::uint64_t offset = 0;
  return locate_inode(fs, inode, &offset) && ext2_write(fs, offset, sizeof(Ext2Inode), &record);
}

bool read_block(Ext2Fs& fs, std::uint32_t block, void* buffer) {
  if (block >= fs.super->s_blocks_count) return false;
  return ext2_read(fs, ext2_block_offset(fs, block), static_cast<std::uint32_t>(fs.block_size), buffer);
}

bool write_block(Ext2Fs& fs, std::uint32_t block, const void* buffer) {
  if (block >= fs.super->s_blocks_count) return false;
  return ext2_write(fs, ext2_block_offset(fs, block), static_cast<std::uint32_t>(fs.block_size), buffer);
}

}  // namespace kelvorn
