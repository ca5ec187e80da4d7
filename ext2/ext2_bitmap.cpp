// SPDX-License-Identifier: GPL-3.0-or-later
// Bit operations on the in-memory bitmaps, and their creation and release.
#include "ext2/ext2_bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ext2/ext2_fs.h"

namespace kelvorn {
namespace {

// Keeps one bit per block or inode in memory, set while the item is in use. Positions are counted
// from `start`, which is bit 0. Changes stop at `end`, the last item that exists, while tests
// reach to `real_end`, because the array covers whole groups; the bits between the two stay clear
// here. A bitmap has to be allocated before it is useful: without a bit array, marking does
// nothing and bitmap_test answers "in use".
std::uint8_t bit_of(std::uint32_t index) { return static_cast<std::uint8_t>(1u << (index % 8)); }

bool exists(const Ext2Bitmap& bitmap, std::uint32_t x) {
  return bitmap.bits != nullptr && x >= bitmap.start && x <= bitmap.end;
}

std::unique_ptr<Ext2Bitmap> make_bitmap(std::uint32_t start, std::uint32_t end, std::uint32_t real_end) {
  std::unique_ptr<Ext2Bitmap> bitmap(new (std::nothrow) Ext2Bitmap);
  if (!bitmap) return nullptr;
  bitmap->start = start;
  bitmap->end = end;
  bitmap->real_end = real_end;
  // The bounds must be set first, as the size comes from them: items 1 to 8192 take 1024 bytes.
  // The empty parentheses zero the array, so every item starts free.
  bitmap->bits.reset(new (std::nothrow) std::uint8_t[bitmap_bytes(*bitmap)]());
  if (!bitmap->bits) return nullptr;
  return bitmap;
}

}  // namespace

bool bitmap_mark(Ext2Bitmap& bitmap, std::uint32_t x) {
  if (!exists(bitmap, x)) return false;
  bitmap.bits[(x - bitmap.start) / 8] |= bit_of(x - bitmap.start);
  return true;
}

bool bitmap_unmark(Ext2Bitmap& bitmap, std::uint32_t x) {
  if (!exists(bitmap, x)) return false;
  bitmap.bits[(x - bitmap.start) / 8] &= static_cast<std::uint8_t>(~bit_of(x - bitmap.start));
  return true;
}

void bitmap_mark_range(Ext2Bitmap& bitmap, std::uint32_t first, std::uint32_t count) {
  if (bitmap.bits == nullptr || count == 0) return;
  // Worked out in 64 bits, so that first + count cannot wrap round near the top of the 32-bit
  // range.
  const std::uint64_t from = std::max<std::uint64_t>(first, bitmap.start);
  const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t{first} + count - 1, bitmap.end);  // inclusive
  if (from > to) return;
  std::uint8_t* bits = bitmap.bits.get();
  std::uint64_t i = from - bitmap.start;
  const std::uint64_t end = to - bitmap.start + 1;
  // For bits 5 to 29, this loop sets 5 to 7, memset fills the two bytes of bits 8 to 23, and the
  // last loop sets 24 to 29.
  for (; i < end && i % 8 != 0; ++i) bits[i / 8] |= bit_of(static_cast<std::uint32_t>(i));
  if (i + 8 <= end) {
    std::memset(bits + i / 8, 0xFF, static_cast<std::size_t>((end - i) / 8));
    i += (end - i) / 8 * 8;
  }
  for (; i < end; ++i) bits[i / 8] |= bit_of(static_cast<std::uint32_t>(i));
}

bool bitmap_test(const Ext2Bitmap& bitmap, std::uint32_t x) {
  // Items outside count as in use, so they are never taken for free ones. Between end and real_end
  // a bit reads as clear, so callers that search must check the item count themselves, as
  // take_inodes does.
  if (bitmap.bits == nullptr || x < bitmap.start || x > bitmap.real_end) return true;
  return (bitmap.bits[(x - bitmap.start) / 8] & bit_of(x - bitmap.start)) != 0;
}

bool bitmap_range_clear(const Ext2Bitmap& bitmap, std::uint32_t first, std::int64_t count) {
  if (count <= 0) return true;
  const std::uint64_t last = std::uint64_t{first} + static_cast<std::uint64_t>(count) - 1;
  // A range that reaches outside the array is not clear, even if the part inside is.
  if (bitmap.bits == nullptr || first < bitmap.start || last > bitmap.real_end) return false;
  const std::uint8_t* bits = bitmap.bits.get();
  std::uint64_t i = first - bitmap.start;
  const std::uint64_t end = last - bitmap.start + 1;
  // Single bits up to a byte boundary, whole bytes, then the bits that are left.
  for (; i < end && i % 8 != 0; ++i) {
    if (bits[i / 8] & bit_of(static_cast<std::uint32_t>(i))) return false;
  }
  for (; i + 8 <= end; i += 8) {
    if (bits[i / 8] != 0) return false;
  }
  for (; i < end; ++i) {
    if (bits[i / 8] & bit_of(static_cast<std::uint32_t>(i))) return false;
  }
  return true;
}

bool alloc_block_bitmap(Ext2Fs& fs) {
  const Ext2SuperBlock& sb = *fs.super;
  // With first data block 1, 10000 blocks and two groups of 8192, end is 9999 and real_end 16384,
  // which makes 2048 bytes, 1024 for each group.
  fs.block_map = make_bitmap(sb.s_first_data_block, sb.s_blocks_count - 1,
                             sb.s_blocks_per_group * fs.group_desc_count + sb.s_first_data_block - 1);
  return fs.block_map != nullptr;
}

bool alloc_inode_bitmap(Ext2Fs& fs) {
  const Ext2SuperBlock& sb = *fs.super;
  // Inode numbers begin at 1, so inode n is bit n - 1.
  fs.inode_map = make_bitmap(1, sb.s_inodes_count, sb.s_inodes_per_group * fs.group_desc_count);
  return fs.inode_map != nullptr;
}

void free_block_bitmap(Ext2Fs& fs) { fs.block_map.reset(); }

void free_inode_bitmap(Ext2Fs& fs) { fs.inode_map.reset(); }

}  // namespace kelvorn
