// SPDX-License-Identifier: GPL-3.0-or-later
// The blocks of a file: direct pointers and the single, double and triple
// indirect trees; appending a block, looking one up, cutting a byte range into
// per-block pieces, and reading or writing a byte range of a file.
//
// Appending keeps no count of its own: the next logical block follows from
// i_blocks, since blocks are appended in logical order and each indirect block
// is taken just before the first block below it.
#pragma once

#include <cstdint>
#include <vector>

#include "ext2/ext2_fs.h"

namespace kelvorn {

// One filesystem block's share of a byte range.
struct RangePiece {
  std::uint64_t disk_offset = 0;    // byte offset inside the partition
  std::uint32_t buffer_offset = 0;  // offset into the caller's buffer
  std::uint32_t length = 0;
};

// Block pointers per block (block_size / 4).
inline std::uint32_t pointers_per_block(const Ext2Fs& fs) {
  return static_cast<std::uint32_t>(fs.block_size) / 4;
}

// Data blocks a file can hold at most: 12 + p + p^2 + p^3.
std::uint64_t max_file_blocks(const Ext2Fs& fs);

// The data blocks among the `held` blocks of a file (data and indirect).
std::uint64_t data_block_count(const Ext2Fs& fs, std::uint64_t held);

// Where logical block n lives: level 0 direct, 1 to 3 the indirect trees, and
// its index within that level. False past the triple-indirect tree.
bool file_block_position(const Ext2Fs& fs, std::uint64_t n, int* level, std::uint32_t* index);

// Makes `block` the file's next logical block, taking indirect blocks as
// needed (zero-filled, recorded as used, counted in i_blocks). The caller adds
// the data block itself to i_blocks and writes the inode.
bool append_file_block(Ext2Fs& fs, Ext2Inode& inode, std::uint32_t block);

// Stores `block` at `index` of the level-`level` tree under indirect block
// `indirect`, taking missing lower indirect blocks.
bool set_indirect_pointer(Ext2Fs& fs, Ext2Inode& inode, std::uint32_t indirect, std::uint32_t index,
                          int level, std::uint32_t block);

// The block at `index` of the level-`level` tree under `block` (level 0: block
// itself); 0 when a pointer on the way is 0.
bool lookup_indirect(Ext2Fs& fs, std::uint32_t block, std::uint32_t index, int level, std::uint32_t* found);

// The filesystem block of logical block n; fails for blocks never appended.
bool map_file_block(Ext2Fs& fs, const Ext2Inode& inode, std::uint64_t n, std::uint32_t* block);

// Cuts [offset, offset + length) into per-block pieces. Returns the number of
// pieces, 0 on failure (offset at or past i_size, nothing to cover, a block not mapped).
std::size_t split_file_range(Ext2Fs& fs, const Ext2Inode& inode, std::uint64_t offset, std::uint32_t length,
                             std::vector<RangePiece>* pieces);

// Reads a byte range of inode `ino`; *moved gets the bytes read before any failure.
bool read_file_range(Ext2Fs& fs, std::uint32_t ino, std::uint64_t offset, void* buffer, std::uint32_t length,
                     std::uint32_t* moved = nullptr);

// Writes a byte range of inode `ino`, appending blocks first when the range
// needs more than the file holds; raises i_size when the range ends past it
// and writes the inode back. The first block that cannot be taken ends it;
// a failed write leaves the inode as it was.
bool write_file_range(Ext2Fs& fs, std::uint32_t ino, std::uint64_t offset, const void* data,
                      std::uint32_t length, std::uint32_t* moved = nullptr);

}  // namespace kelvorn
