// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory block and inode bitmaps of the file system being written.
//
// One bit per item, least significant bit first, exactly as ext2 stores a
// bitmap block; a set bit means in use. The array always covers whole groups,
// so group g's bytes start at byte g x (items per group / 8).
#pragma once

#include <cstdint>
#include <memory>

namespace kelvorn {

struct Ext2Fs;

struct Ext2Bitmap {
  std::uint32_t start = 0;     // first item covered: bit 0
  std::uint32_t end = 0;       // last item that exists in the file system
  std::uint32_t real_end = 0;  // last item the array covers (whole groups), >= end
  std::unique_ptr<std::uint8_t[]> bits;  // (real_end - start) / 8 + 1 bytes
};

// Bytes of the bit array.
inline std::uint32_t bitmap_bytes(const Ext2Bitmap& bitmap) { return (bitmap.real_end - bitmap.start) / 8 + 1; }

// Sets / clears bit x. False, changing nothing, when x is outside [start, end].
bool bitmap_mark(Ext2Bitmap& bitmap, std::uint32_t x);
bool bitmap_unmark(Ext2Bitmap& bitmap, std::uint32_t x);
// Sets bits first .. first + count - 1, a byte at a time between the ends; as
// bitmap_mark of each, items outside [start, end] are left alone.
void bitmap_mark_range(Ext2Bitmap& bitmap, std::uint32_t first, std::uint32_t count);
// True when x is in use; an item outside [start, real_end] counts as in use.
bool bitmap_test(const Ext2Bitmap& bitmap, std::uint32_t x);
// True when items first .. first + count - 1 are all clear (count <= 0: true).
bool bitmap_range_clear(const Ext2Bitmap& bitmap, std::uint32_t first, std::int64_t count);

// Make an empty bitmap with the bounds of the final geometry and store it in
// fs.block_map / fs.inode_map. They do not release an existing one.
bool alloc_block_bitmap(Ext2Fs& fs);
bool alloc_inode_bitmap(Ext2Fs& fs);
// Release the bitmap if present; the pointer is null afterwards.
void free_block_bitmap(Ext2Fs& fs);
void free_inode_bitmap(Ext2Fs& fs);

// Write every group's bitmap block at the block its descriptor names (groups
// whose descriptor still says 0 are skipped). Block bitmaps get ones past the
// end of the file system, inode bitmaps ones past the group's inodes.
bool write_block_bitmaps(Ext2Fs& fs);
bool write_inode_bitmaps(Ext2Fs& fs);
// Group by group, its block bitmap and inode bitmap (one transfer where the
// two blocks are adjacent); an absent bitmap is skipped.
bool write_bitmaps(Ext2Fs& fs);

// Replace the requested bitmaps with ones loaded from disk; on failure the
// requested bitmaps are released (null).
bool read_bitmaps(Ext2Fs& fs, bool want_inodes, bool want_blocks);
bool read_block_bitmap(Ext2Fs& fs);

}  // namespace kelvorn
