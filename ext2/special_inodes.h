// SPDX-License-Identifier: GPL-3.0-or-later
// The inodes a new file system needs before it can be mounted: the root
// directory, lost+found, the reserved inodes and the bad-block inode. The
// format entry calls them once each, in this order.
#pragma once

#include "ext2/ext2_fs.h"

namespace kelvorn {

// lost+found is grown to this many bytes, so that a checker has room to
// reconnect files without allocating.
constexpr std::uint32_t kLostFoundSize = 16384;

// Inode 2, its own parent, mode 040777 (umask 0), owned by root.
bool create_root_dir(Ext2Fs& fs);
// lost+found in the root with umask 077, grown to kLostFoundSize bytes of
// empty directory blocks. Fails only when the directory cannot be made.
bool create_lost_found(Ext2Fs& fs);
// Marks inodes 3 up to the first usable inode as used; no record is written.
bool reserve_inodes(Ext2Fs& fs);
// Inode 1, marked and counted as used, holding an empty bad-block list.
bool create_badblocks_inode(Ext2Fs& fs);

}  // namespace kelvorn
