// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the bitmaps into their groups' bitmap blocks, and reading them back.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ext2/ext2_bitmap.h"
#include "ext2/ext2_fs.h"
#include "ext2/superblock.h"

namespace kelvorn {
namespace {

// Which bitmap, with its per-group geometry and target blocks.
struct BitmapKind {
  Ext2Bitmap* bitmap;
  std::uint32_t group_bytes;  // bytes of the array per group
  Le32 Ext2GroupDesc::*block;  // descriptor field naming the bitmap block
  std::uint32_t last_group_items;  // items in the last group (0: the group is full)
};

BitmapKind block_kind(Ext2Fs& fs) {
  const Ext2SuperBlock& sb = *fs.super;
  return {fs.block_map.get(), sb.s_blocks_per_group / 8, &Ext2GroupDesc::bg_block_bitmap,
          last_group_blocks(sb)};
}

BitmapKind inode_kind(Ext2Fs& fs) {
  return {fs.inode_map.get(), fs.super->s_inodes_per_group / 8, &Ext2GroupDesc::bg_inode_bitmap, 0};
}

// Copies group g's bytes into `buffer` (one block, the rest ones).
void fill_group(Ext2Fs& fs, const BitmapKind& kind, std::uint32_t g, std::uint8_t* buffer) {
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  std::memset(buffer, 0xFF, block_size);
  const std::uint64_t array_bytes = bitmap_bytes(*kind.bitmap);
  const std::uint64_t from = std::uint64_t{g} * kind.group_bytes;
  const std::uint64_t n = std::min<std::uint64_t>(kind.group_bytes, array_bytes - std::min(array_bytes, from));
  std::memcpy(buffer, kind.bitmap->bits.get() + from, n);
  if (g + 1 == fs.group_desc_count && kind.last_group_items != 0) {
    for (std::uint32_t bit = kind.last_group_items; bit < block_size * 8; ++bit) {
      buffer[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
  }
}

bool writable(const Ext2Fs& fs, const BitmapKind& kind) {
  return kind.bitmap != nullptr && kind.bitmap->bits != nullptr && fs.group_desc &&
         kind.group_bytes <= static_cast<std::uint32_t>(fs.block_size);
}

// How many of the `run` blocks from `target` in `buffer` need writing: a
// clear bitmap at the end of the run that lands where the disk reads zeros
// already (a new group's inode bitmap on a sparse image) is left out.
int blocks_to_write(Ext2Fs& fs, std::uint32_t target, int run, const std::uint8_t* buffer) {
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  while (run > 0) {
    const std::uint8_t* last = buffer + std::size_t{block_size} * (run - 1);
    if (last[0] != 0 || std::memcmp(last, last + 1, block_size - 1) != 0) break;
    if (!fs.view || !fs.view->reads_as_zeros(ext2_block_offset(fs, target + run - 1), block_size)) break;
    --run;
  }
  return run;
}

// Writes group g's bitmap of each kind; two that lie in adjacent blocks go as one transfer.
bool write_group(Ext2Fs& fs, const BitmapKind* kinds, int count, std::uint32_t g, std::uint8_t* buffer) {
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  for (int k = 0; k < count;) {
    const std::uint32_t target = fs.group_desc[g].*kinds[k].block;
    int run = 0;
    while (k + run < count && target != 0 && fs.group_desc[g].*kinds[k + run].block == target + run) {
      fill_group(fs, kinds[k + run], g, buffer + std::size_t{block_size} * run);
      ++run;
    }
    const int written = run > 0 ? blocks_to_write(fs, target, run, buffer) : 0;
    if (written > 0 && !ext2_write(fs, ext2_block_offset(fs, target), block_size * written, buffer)) return false;
    k += run > 0 ? run : 1;
  }
  return true;
}

// Every group's bitmaps of the given kinds, group by group.
bool write_groups(Ext2Fs& fs, const BitmapKind* kinds, int count) {
  for (int k = 0; k < count; ++k) {
    if (!writable(fs, kinds[k])) return false;
  }
  const std::size_t block_size = static_cast<std::size_t>(fs.block_size);
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[block_size * (count > 0 ? count : 1)]);
  if (!buffer) return false;
  for (std::uint32_t g = 0; fs.view && g < fs.group_desc_count; ++g) {
    for (int k = 0; k < count; ++k) {
      const std::uint32_t target = fs.group_desc[g].*kinds[k].block;
      if (target != 0) fs.view->will_write(ext2_block_offset(fs, target), block_size);
    }
  }
  for (std::uint32_t g = 0; g < fs.group_desc_count; ++g) {
    if (!write_group(fs, kinds, count, g, buffer.get())) return false;
  }
  return true;
}

// Loads group g's bytes from its bitmap block (zeros where none is placed yet).
bool read_group(Ext2Fs& fs, const BitmapKind& kind, std::uint32_t g) {
  const std::uint64_t from = std::uint64_t{g} * kind.group_bytes;
  if (from + kind.group_bytes > bitmap_bytes(*kind.bitmap)) return false;
  std::uint8_t* place = kind.bitmap->bits.get() + from;
  const std::uint32_t source = fs.group_desc[g].*kind.block;
  if (source == 0) {
    std::memset(place, 0, kind.group_bytes);
    return true;
  }
  return ext2_read(fs, ext2_block_offset(fs, source), kind.group_bytes, place);
}

// The last group's bitmap block reads as in use past the end of the file
// system; those blocks do not exist and stay clear in memory.
void clear_past_end(Ext2Bitmap& bitmap) {
  for (std::uint64_t x = std::uint64_t{bitmap.end} + 1; x <= bitmap.real_end; ++x) {
    const std::uint32_t index = static_cast<std::uint32_t>(x - bitmap.start);
    bitmap.bits[index / 8] &= static_cast<std::uint8_t>(~(1u << (index % 8)));
  }
}

bool load_bitmaps(Ext2Fs& fs, bool want_inodes, bool want_blocks) {
  if (!fs.group_desc) return false;
  if (want_blocks) {
    free_block_bitmap(fs);
    if (!alloc_block_bitmap(fs)) return false;
  }
  if (want_inodes) {
    free_inode_bitmap(fs);
    if (!alloc_inode_bitmap(fs)) return false;
  }
  const BitmapKind blocks = block_kind(fs);
  const BitmapKind inodes = inode_kind(fs);
  for (std::uint32_t g = 0; g < fs.group_desc_count; ++g) {
    if (want_blocks && !read_group(fs, blocks, g)) return false;
    if (want_inodes && !read_group(fs, inodes, g)) return false;
  }
  if (want_blocks) clear_past_end(*fs.block_map);
  return true;
}

}  // namespace

bool write_block_bitmaps(Ext2Fs& fs) {
  const BitmapKind kind = block_kind(fs);
  return write_groups(fs, &kind, 1);
}

bool write_inode_bitmaps(Ext2Fs& fs) {
  const BitmapKind kind = inode_kind(fs);
  return write_groups(fs, &kind, 1);
}

bool write_bitmaps(Ext2Fs& fs) {
  BitmapKind kinds[2];
  int count = 0;
  if (fs.block_map) kinds[count++] = block_kind(fs);
  if (fs.inode_map) kinds[count++] = inode_kind(fs);
  return count == 0 || write_groups(fs, kinds, count);
}

bool read_bitmaps(Ext2Fs& fs, bool want_inodes, bool want_blocks) {
  if (load_bitmaps(fs, want_inodes, want_blocks)) return true;
  if (want_blocks) free_block_bitmap(fs);
  if (want_inodes) free_inode_bitmap(fs);
  return false;
}

bool read_block_bitmap(Ext2Fs& fs) { return read_bitmaps(fs, false, true); }

}  // namespace kelvorn
