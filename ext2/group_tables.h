// SPDX-License-Identifier: GPL-3.0-or-later
// Placing every group's block bitmap, inode bitmap and inode table.
#pragma once

#include <cstdint>

#include "ext2/ext2_fs.h"

namespace kelvorn {

// Places the tables of every group in turn; false at the first group that has
// no room for them (earlier groups keep their placements and marks).
bool alloc_tables(Ext2Fs& fs);

// Places group g's inode table, then its block bitmap and inode bitmap, each
// only when its descriptor field is still 0, marking the blocks in `bitmap`
// (null: fs.block_map). Free counts are left alone: the geometry has already
// counted these blocks as used.
bool alloc_group_table(Ext2Fs& fs, std::uint32_t group, Ext2Bitmap* bitmap = nullptr);

}  // namespace kelvorn
