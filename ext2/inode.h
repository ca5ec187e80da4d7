// SPDX-License-Identifier: GPL-3.0-or-later
// Inode records and allocation: locating, reading and writing inodes, the
// free-inode, free-block and free-run searches, single-block allocation, the
// free counts, and whole-block transfers by block number.
//
// The searches mark nothing: a caller that takes an item writes what it needs
// and then records the use with update_inode_usage / update_block_usage.
// allocate_block is the one operation that records its block itself.
#pragma once

#include <cstdint>

#include "ext2/ext2_fs.h"

namespace kelvorn {

// Group that holds inode n.
std::uint32_t inode_group(const Ext2Fs& fs, std::uint32_t inode);

// Byte offset of inode n's 128-byte record inside the partition. Fails (offset
// 0) for 0, numbers above s_inodes_count, or a group without an inode table.
bool locate_inode(const Ext2Fs& fs, std::uint32_t inode, std::uint64_t* offset);
// Transfer one 128-byte record; an invalid number fails without touching the disk.
bool read_inode(Ext2Fs& fs, std::uint32_t inode, Ext2Inode* record);
bool write_inode(Ext2Fs& fs, std::uint32_t inode, const Ext2Inode& record);

// A free inode, searching from the first inode of dir's group (dir 0: group 0),
// never below the first usable inode, wrapping once round.
bool find_free_inode(Ext2Fs& fs, std::uint32_t dir, std::uint32_t* inode);
// A free block at or after goal (goal 0 or out of range: s_first_data_block), wrapping once.
bool find_free_block(Ext2Fs& fs, std::uint32_t goal, std::uint32_t* block);
// First block b from start (0: s_first_data_block) with count clear blocks
// b .. b + count - 1 in bitmap (null: fs.block_map); runs that would pass the
// last block restart at s_first_data_block; fails when b reaches finish
// (0: the start argument) or every start has been tried.
bool find_free_block_run(Ext2Fs& fs, std::uint32_t start, std::uint32_t finish, std::uint32_t count,
                         Ext2Bitmap* bitmap, std::uint32_t* first);

// A free block at or after goal, zero-filled on disk and recorded as used.
// Loads the block bitmap from disk when the context has none. Changes no
// bitmap or count when it fails.
bool allocate_block(Ext2Fs& fs, std::uint32_t goal, std::uint32_t* block);

// Records an inode taken (+1) or given back (-1): its bit, its group's free
// count (and used-directory count for directories) and the superblock's free
// count. Numbers outside the file system change nothing.
void update_inode_usage(Ext2Fs& fs, std::uint32_t inode, int delta, bool is_dir);
// The same for a block.
void update_block_usage(Ext2Fs& fs, std::uint32_t block, int delta);

// block_size bytes of block b; blocks past s_blocks_count fail without touching the disk.
bool read_block(Ext2Fs& fs, std::uint32_t block, void* buffer);
bool write_block(Ext2Fs& fs, std::uint32_t block, const void* buffer);

}  // namespace kelvorn
