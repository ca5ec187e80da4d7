// SPDX-License-Identifier: GPL-3.0-or-later
// Group table placement. With one descriptor block, a group that carries a
// superblock copy ends up as: superblock, descriptors, block bitmap, inode
// bitmap, inode table; a group without copies as: block bitmap, inode bitmap,
// two free blocks, inode table.
#include "ext2/group_tables.h"

#include "ext2/inode.h"
#include "ext2/superblock.h"

namespace kelvorn {
namespace {

// Finds one free block from `from` up to (not including) `last`, marks it and stores it in *field.
bool place_single(Ext2Fs& fs, Ext2Bitmap& map, std::uint32_t from, std::uint32_t last, Le32* field) {
  if (*field != 0) return true;
  std::uint32_t block = 0;
  if (!find_free_block_run(fs, from, last, 1, &map, &block)) return false;
  bitmap_mark(map, block);
  *field = block;
  return true;
}

}  // namespace

bool alloc_group_table(Ext2Fs& fs, std::uint32_t group, Ext2Bitmap* bitmap) {
  Ext2Bitmap* map = bitmap != nullptr ? bitmap : fs.block_map.get();
  if (map == nullptr || !fs.group_desc || group >= fs.group_desc_count) return false;
  const Ext2SuperBlock& sb = *fs.super;
  const std::uint32_t first = group_first_block(fs, group);
  std::uint32_t last = first + sb.s_blocks_per_group;
  if (last >= sb.s_blocks_count) last = sb.s_blocks_count - 1;
  std::uint32_t start = first + 3 + fs.desc_blocks;
  if (start > last) start = first;

  Ext2GroupDesc& desc = fs.group_desc[group];
  if (desc.bg_inode_table == 0) {
    std::uint32_t table = 0;
    if (!find_free_block_run(fs, start, last, fs.inode_blocks_per_group, map, &table)) return false;
    bitmap_mark_range(*map, table, fs.inode_blocks_per_group);
    desc.bg_inode_table = table;
  }
  return place_single(fs, *map, first, last, &desc.bg_block_bitmap) &&
         place_single(fs, *map, first, last, &desc.bg_inode_bitmap);
}

bool alloc_tables(Ext2Fs& fs) {
  for (std::uint32_t g = 0; g < fs.group_desc_count; ++g) {
    if (!alloc_group_table(fs, g)) return false;
  }
  return true;
}

}  // namespace kelvorn
