// SPDX-License-Identifier: GPL-3.0-or-later
// The free-inode, free-block and free-run searches, single-block allocation and
// the free counts that follow every use.
#include <memory>
#include <new>

#include "ext2/inode.h"
#include "ext2/superblock.h"

namespace kelvorn {
// Searches the in-memory bitmaps for free inodes and blocks, and keeps bitmaps, group descriptors
// and superblock totals in step when one is taken or given back. The searches only read the
// bitmaps, so the same search repeated before the use is recorded finds the same item again. For a
// single block, allocate_block joins the steps: load the bitmap if absent, search, zero the block
// on disk, then record it.
bool find_free_inode(Ext2Fs& fs, std::uint32_t dir, std::uint32_t* inode) {
  const Ext2SuperBlock& sb = *fs.super;
  if (!fs.inode_map || sb.s_inodes_per_group == 0) return false;
  const std::uint32_t first = first_usable_inode(sb);
  if (first == 0 || first > sb.s_inodes_count) return false;
  const std::uint32_t group = dir != 0 ? (dir - 1) / sb.s_inodes_per_group : 0;
  // For group 0 this is inode 1, normally below first, so the search then begins at first. With
  // 2048 inodes per group, a dir of 2049 begins at 2049.
  std::uint64_t wide_start = std::uint64_t{group} * sb.s_inodes_per_group + 1;
  // A hint outside the file system would never come round to its own start.
  if (wide_start < first || wide_start > sb.s_inodes_count) wide_start = first;
  const std::uint32_t start = static_cast<std::uint32_t>(wide_start);
  std::uint32_t i = start;
  while (bitmap_test(*fs.inode_map, i)) {
    if (++i > sb.s_inodes_count) i = first;
    if (i == start) break;
  }
  // The loop also ends after a full round, back at start with its bit still set; this test tells
  // that case from a find.
  if (bitmap_test(*fs.inode_map, i)) return false;
  *inode = i;
  return true;
}

bool find_free_block(Ext2Fs& fs, std::uint32_t goal, std::uint32_t* block) {
  const Ext2SuperBlock& sb = *fs.super;
  if (!fs.block_map) return false;
  if (goal == 0 || goal >= sb.s_blocks_count) goal = sb.s_first_data_block;
  std::uint32_t b = goal;
  while (bitmap_test(*fs.block_map, b)) {
    if (++b >= sb.s_blocks_count) b = sb.s_first_data_block;
    if (b == goal) return false;
  }
  *block = b;
  return true;
}

bool find_free_block_run(Ext2Fs& fs, std::uint32_t start, std::uint32_t finish, std::uint32_t count,
                         Ext2Bitmap* bitmap, std::uint32_t* first) {
  const Ext2SuperBlock& sb = *fs.super;
  const Ext2Bitmap* map = bitmap != nullptr ? bitmap : fs.block_map.get();
  if (map == nullptr) return false;
  // With start and finish both 0, stop is 0, which b never reaches, and max_tries ends a fruitless
  // search.
  const std::uint32_t stop = finish != 0 ? finish : start;
  if (count == 0) count = 1;
  std::uint32_t b = start != 0 ? start : sb.s_first_data_block.get();
  // Each candidate start is tried at most once round: a stop point the
  // candidates never reach ends the search instead of looping for ever.
  const std::uint64_t max_tries = std::uint64_t{sb.s_blocks_count} - sb.s_first_data_block + 1;
  for (std::uint64_t tries = 0; tries <= max_tries; ++tries) {
    // The sum is 64-bit so that a large count cannot wrap. With 1000 blocks and a count of 10, b =
    // 990 still fits, while 991 restarts.
    if (std::uint64_t{b} + count - 1 >= sb.s_blocks_count) b = sb.s_first_data_block;
    if (bitmap_range_clear(*map, b, count)) {
      *first = b;
      return true;
    }
    // The stop is compared after the step, so a start equal to the stop is still tried first.
    if (++b == stop) return false;
  }
  return false;
}

bool allocate_block(Ext2Fs& fs, std::uint32_t goal, std::uint32_t* block) {
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  std::unique_ptr<std::uint8_t[]> zeros(new (std::nothrow) std::uint8_t[block_size]());
  if (!zeros) return false;
  if (!fs.block_map && !read_block_bitmap(fs)) return false;
  std::uint32_t b = 0;
  if (!find_free_block(fs, goal, &b)) return false;
  if (!ext2_write(fs, ext2_block_offset(fs, b), block_size, zeros.get())) return false;
  // Recorded only once the zeroing has succeeded, so the failure returns above have nothing to
  // undo.
  update_block_usage(fs, b, +1);
  *block = b;
  return true;
}

void update_inode_usage(Ext2Fs& fs, std::uint32_t inode, int delta, bool is_dir) {
  Ext2SuperBlock& sb = *fs.super;
  const std::uint32_t group = inode_group(fs, inode);
  if (!fs.inode_map || !fs.group_desc || inode == 0 || inode > sb.s_inodes_count ||
      group >= fs.group_desc_count) {
    return;
  }
  if (delta > 0) {
    bitmap_mark(*fs.inode_map, inode);
  } else {
    bitmap_unmark(*fs.inode_map, inode);
  }
  Ext2GroupDesc& desc = fs.group_desc[group];
  // A delta of -1 becomes 65535, and subtracting that modulo 65536 adds 1, so one expression
  // serves both directions.
  desc.bg_free_inodes_count -= static_cast<std::uint16_t>(delta);
  if (is_dir) desc.bg_used_dirs_count += static_cast<std::uint16_t>(delta);
  sb.s_free_inodes_count -= static_cast<std::uint32_t>(delta);
}

void update_block_usage(Ext2Fs& fs, std::uint32_t block, int delta) {
  Ext2SuperBlock& sb = *fs.super;
  if (!fs.block_map || !fs.group_desc || sb.s_blocks_per_group == 0 || block < sb.s_first_data_block ||
      block >= sb.s_blocks_count) {
    return;
  }
  // Groups are counted from s_first_data_block: when that is 1, with 8192 blocks per group, block
  // 8192 is in group 0 and block 8193 in group 1.
  const std::uint32_t group = (block - sb.s_first_data_block) / sb.s_blocks_per_group;
  if (group >= fs.group_desc_count) return;
  if (delta > 0) {
    bitmap_mark(*fs.block_map, block);
  } else {
    bitmap_unmark(*fs.block_map, block);
  }
  fs.group_desc[group].bg_free_blocks_count -= static_cast<std::uint16_t>(delta);
  sb.s_free_blocks_count -= static_cast<std::uint32_t>(delta);
}

}  // namespace kelvorn
