// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the superblock, its backup copies, the descriptor-table copies and
// the bitmaps: the last step of a format.
#pragma once

#include "ext2/ext2_fs.h"

namespace kelvorn {

// Writes the metadata held in memory (it puts nothing on the medium: the
// device's flush does that). Primary superblock at byte 1024 (state as in memory), then for every group
// that carries copies: its superblock copy (state without the clean bit, its
// own group number) and its descriptor-table copy; then every block bitmap and
// every inode bitmap. The first failed write ends it with false. On every path
// the image's s_state is as before and its s_block_group_nr is 0.
bool flush(Ext2Fs& fs);

}  // namespace kelvorn
