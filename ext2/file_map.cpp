// SPDX-License-Identifier: GPL-3.0-or-later
// File block mapping through the indirect trees.
#include "ext2/file_map.h"

#include <memory>
#include <new>

#include "ext2/inode.h"
#include "base/le.h"

namespace kelvorn {
namespace {

// Maps a file's block numbers to partition blocks through the inode's 12 direct pointers and its
// single, double and triple indirect trees, and moves byte ranges of files on top of that. Both
// range functions load the inode, have split_file_range cut the range into one piece per block by
// way of map_file_block, and transfer the pieces in order; a write first appends the blocks the
// file lacks. The number of data blocks is derived from i_blocks, which counts indirect blocks
// too, so the moment at which a new block is charged there matters.
std::uint32_t units_per_block(const Ext2Fs& fs) { return static_cast<std::uint32_t>(fs.block_size) / 512; }

std::uint64_t power(std::uint64_t p, int k) {
  std::uint64_t r = 1;
  while (k-- > 0) r *= p;
  return r;
}

// Indirect blocks of a full level-k tree: 0, 1, p + 1, p^2 + p + 1.
std::uint64_t full_tree_indirects(std::uint64_t p, int k) {
  std::uint64_t r = 0;
  for (int j = 0; j < k; ++j) r += power(p, j);
  return r;
}

// Null when memory runs out. The bytes start undefined, so a block must be read into the buffer
// before an entry is used.
std::unique_ptr<std::uint8_t[]> take_block(const Ext2Fs& fs) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow)
                                             std::uint8_t[static_cast<std::uint32_t>(fs.block_size)]);
}

std::uint32_t entry_at(const std::uint8_t* block, std::uint32_t i) {
  return load_le32(block + std::size_t{i} * 4);
}

}  // namespace

std::uint64_t max_file_blocks(const Ext2Fs& fs) {
  const std::uint64_t p = pointers_per_block(fs);
  return kExt2NDirBlocks + p + p * p + p * p * p;
}

std::uint64_t data_block_count(const Ext2Fs& fs, std::uint64_t held) {
  if (held <= kExt2NDirBlocks) return held;
  const std::uint64_t p = pointers_per_block(fs);
  // With 1024 pointers per block, 14 held blocks leave t = 2 past the direct ones: one is the
  // indirect block itself and one is data, so the result is 13.
  std::uint64_t t = held - kExt2NDirBlocks, result = kExt2NDirBlocks;
  for (int k = 1; k <= 3 && t > 0; ++k) {
    const std::uint64_t full = power(p, k) + full_tree_indirects(p, k);
    if (t >= full) {
      t -= full;
      result += power(p, k);
      continue;
    }
    // The file ends inside this tree: walk down, one indirect block per level.
    for (int j = k; j >= 1 && t > 0; --j) {
      const std::uint64_t subtree = power(p, j - 1) + full_tree_indirects(p, j - 1);
      // t - 1 sets aside the indirect block heading this level; the quotient counts the full
      // subtrees below it, and the remainder is carried into the partial one.
      result += power(p, j - 1) * ((t - 1) / subtree);
      t = (t - 1) % subtree;
    }
    break;
  }
  return result;
}

bool file_block_position(const Ext2Fs& fs, std::uint64_t n, int* level, std::uint32_t* index) {
  const std::uint64_t p = pointers_per_block(fs);
  const std::uint64_t sizes[4] = {kExt2NDirBlocks, p, p * p, p * p * p};
  // Level sizes are taken off n until it falls inside one. With 1024 pointers per block, n = 1035
  // is the last entry of level 1 and n = 1036 becomes level 2, index 0.
  int k = 0;
  while (k < 4 && n >= sizes[k]) n -= sizes[k++];
  if (k == 4) return false;
  *level = k;
  *index = static_cast<std::uint32_t>(n);
  return true;
}

bool append_file_block(Ext2Fs& fs, Ext2Inode& inode, std::uint32_t block) {
  // i_blocks must not yet include the block being appended, or n would land one place too far. The
  // caller charges the data block afterwards; indirect blocks are charged during the append.
  const std::uint64_t n = data_block_count(fs, inode.i_blocks / units_per_block(fs));
  int level = 0;
  std::uint32_t index = 0;
  if (n >= max_file_blocks(fs) || !file_block_position(fs, n, &level, &index)) return false;
  if (level == 0) {
    inode.i_block[index] = block;
    return true;
  }
  std::uint32_t top = inode.i_block[kExt2NDirBlocks - 1 + level];
  if (top == 0) {
    if (!allocate_block(fs, 0, &top)) return false;
    inode.i_block[kExt2NDirBlocks - 1 + level] = top;
    inode.i_blocks += units_per_block(fs);
  }
  return set_indirect_pointer(fs, inode, top, index, level, block);
}

bool set_indirect_pointer(Ext2Fs& fs, Ext2Inode& inode, std::uint32_t indirect, std::uint32_t index,
                          int level, std::uint32_t block) {
  auto buffer = take_block(fs);
  if (!buffer || level < 1 || level > 3 || !read_block(fs, indirect, buffer.get())) return false;
  if (level == 1) {
    if (index >= pointers_per_block(fs)) return false;
    store_le32(buffer.get() + std::size_t{index} * 4, block);
    return write_block(fs, indirect, buffer.get());
  }
  // Data blocks reached through one entry. At level 2 with 1024 pointers per block, index 2050
  // goes to entry 2 and on to index 2 in the child.
  const std::uint32_t span = static_cast<std::uint32_t>(power(pointers_per_block(fs), level - 1));
  const std::uint32_t i = index / span;
  if (i >= pointers_per_block(fs)) return false;
  std::uint32_t child = entry_at(buffer.get(), i);
  const bool changed = child == 0;
  if (changed) {
    if (!allocate_block(fs, 0, &child)) return false;
    store_le32(buffer.get() + std::size_t{i} * 4, child);
    inode.i_blocks += units_per_block(fs);
  }
  // The child's side is finished before this block is written, so a failure below leaves no new
  // pointer to it here on disk.
  if (!set_indirect_pointer(fs, inode, child, index % span, level - 1, block)) return false;
  return !changed || write_block(fs, indirect, buffer.get());
}

bool lookup_indirect(Ext2Fs& fs, std::uint32_t block, std::uint32_t index, int level, std::uint32_t* found) {
  // At level 0 the block is the data block itself. A 0 pointer higher up means nothing is mapped,
  // which is answered with true and 0, leaving false for failures.
  if (level == 0 || block == 0) {
    *found = level == 0 ? block : 0;
    return true;
  }
  auto buffer = take_block(fs);
  if (!buffer || level > 3 || !read_block(fs, block, buffer.get())) return false;
  const std::uint32_t span = static_cast<std::uint32_t>(power(pointers_per_block(fs), level - 1));
  if (index / span >= pointers_per_block(fs)) return false;
  return lookup_indirect(fs, entry_at(buffer.get(), index / span), index % span, level - 1, found);
}

bool map_file_block(Ext2Fs& fs, const Ext2Inode& inode, std::uint64_t n, std::uint32_t* block) {
  int level = 0;
  std::uint32_t index = 0;
  // The held count includes indirect blocks, so this bound is loose; the test for a found block of
  // 0 turns away unmapped numbers that pass it.
  if (n >= inode.i_blocks / units_per_block(fs) || !file_block_position(fs, n, &level, &index)) return false;
  const std::uint32_t top = level == 0 ? inode.i_block[index] : inode.i_block[kExt2NDirBlocks - 1 + level];
  std::uint32_t found = 0;
  if (!lookup_indirect(fs, top, index, level, &found) || found == 0) return false;
  *block = found;
  return true;
}

std::size_t split_file_range(Ext2Fs& fs, const Ext2Inode& inode, std::uint64_t offset, std::uint32_t length,
                             std::vector<RangePiece>* pieces) {
  pieces->clear();
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  // Only the start is held against i_size; the end may lie beyond it, which lets a write lengthen
  // the file.
  if (offset >= inode.i_size) return 0;
  const std::uint64_t first = offset / block_size;
  // Rounded up to whole blocks: offset 5000 and length 10000 with 4096-byte blocks touch blocks 1
  // to 3, in pieces of 3192, 4096 and 2712 bytes.
  const std::uint64_t end = (offset + length + block_size - 1) / block_size;
  const std::uint64_t count = end - first;
  if (count == 0) return 0;
  const std::uint32_t head = static_cast<std::uint32_t>(offset % block_size);
  std::uint32_t acc = 0;
  for (std::uint64_t i = first; i < end; ++i) {
    std::uint32_t block = 0;
    if (!map_file_block(fs, inode, i, &block)) {
      // One unmapped block voids the whole range, so it is refused before any byte of it moves.
      pieces->clear();
      return 0;
    }
    const std::uint64_t base = ext2_block_offset(fs, block);
    RangePiece piece;
    if (count == 1) {
      piece = {base + head, 0, length};
    } else if (i == first) {
      piece = {base + head, 0, block_size - head};
      acc = piece.length;
    } else if (i + 1 == end) {
      piece = {base, acc, length - acc};
    } else {
      piece = {base, acc, block_size};
      acc += block_size;
    }
    pieces->push_back(piece);
  }
  return pieces->size();
}

bool read_file_range(Ext2Fs& fs, std::uint32_t ino, std::uint64_t offset, void* buffer, std::uint32_t length,
                     std::uint32_t* moved) {
  if (moved) *moved = 0;
  Ext2Inode inode;
  std::vector<RangePiece> pieces;
  if (!read_inode(fs, ino, &inode) || split_file_range(fs, inode, offset, length, &pieces) == 0) return false;
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (const RangePiece& piece : pieces) {
    if (!ext2_read(fs, piece.disk_offset, piece.length, out + piece.buffer_offset)) return false;
    // Counted piece by piece, so after a failed read it tells how much arrived; write_file_range
    // sets its count only once all pieces are written.
    if (moved) *moved += piece.length;
  }
  return true;
}

bool write_file_range(Ext2Fs& fs, std::uint32_t ino, std::uint64_t offset, const void* data,
                      std::uint32_t length, std::uint32_t* moved) {
  if (moved) *moved = 0;
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  const std::uint64_t need = (offset + block_size + length - 1) / block_size;
  Ext2Inode copy;
  if (!read_inode(fs, ino, &copy)) return false;
  const std::uint64_t have = data_block_count(fs, copy.i_blocks / units_per_block(fs));
  for (std::uint64_t k = have; k < need; ++k) {
    std::uint32_t block = 0;
    if (!allocate_block(fs, 0, &block) || !append_file_block(fs, copy, block)) return false;
    copy.i_blocks += units_per_block(fs);
  }
  std::vector<RangePiece> pieces;
  if (split_file_range(fs, copy, offset, length, &pieces) == 0) return false;
  const auto* in = static_cast<const std::uint8_t*>(data);
  std::uint32_t total = 0;
  for (const RangePiece& piece : pieces) {
    if (!ext2_write(fs, piece.disk_offset, piece.length, in + piece.buffer_offset)) return false;
    total += piece.length;
  }
  if (moved) *moved = total;
  if (offset + length > copy.i_size) copy.i_size = static_cast<std::uint32_t>(offset + length);
  // Until here only the copy has changed, so an earlier return skips this update of the stored
  // size, pointers and block count.
  return write_inode(fs, ino, copy);
}

}  // namespace kelvorn
