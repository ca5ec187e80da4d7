// SPDX-License-Identifier: GPL-3.0-or-later
#include "ext2/ext2_geometry.h"

#include <memory>
#include <string>

#include "ext2/format_ext2.h"
#include "ext2/group_tables.h"
#include "ext2/superblock.h"

namespace kelvorn {
namespace {

// The geometry of the context once init_superblock and alloc_tables have run.
void keep_geometry(const Ext2Fs& fs, Ext2Geometry* out) {
  out->length = fs.partition_length;
  // Copied by value, because the image fs.super points to belongs to ext2_compute_geometry and is
  // gone when that returns.
  out->super = *fs.super;
  out->block_size = fs.block_size;
  out->fragment_size = fs.fragment_size;
  out->desc_blocks = fs.desc_blocks;
  out->inode_blocks_per_group = fs.inode_blocks_per_group;
  out->bytes_per_inode = fs.bytes_per_inode;
  // The table is made of whole blocks and can have spare slots: 10 groups in one 4096-byte block
  // of 128 slots give 10 entries here.
  out->groups.assign(fs.group_desc.get(), fs.group_desc.get() + fs.group_desc_count);
}

}  // namespace

Outcome ext2_compute_geometry(std::uint64_t length, const DiskGeometryEx& geometry, Ext2Geometry* out) {
  auto image = std::make_unique<Ext2SuperBlock>();
  Ext2Fs fs;
  fs.super = image.get();
  fs.geometry = geometry;
  fs.partition_length = length;
  fs.seams.clock = Clock::fixed_at(0);  // the times are the write's
  preset_superblock(fs);
  const char* refusal = nullptr;
  if (!init_superblock(fs)) {
    refusal = kExt2NoSuperblock;
  } else if (!alloc_tables(fs)) {
    refusal = "can't allocate tables";
  } else {
    keep_geometry(fs, out);
  }
  // Must follow keep_geometry, which copies the descriptors out of these tables. The refusal paths
  // pass through here too.
  release_tables(fs);
  if (refusal) return Failure(refusal, "no ext2 group layout fits " + std::to_string(length) + " bytes");
  return {};
}

bool ext2_take_geometry(Ext2Fs& fs, const Ext2Geometry& geometry) {
  Ext2SuperBlock& sb = *fs.super;
  sb = geometry.super;
  // The saved image was computed with a clock fixed at 0, so its times are replaced by the run's
  // own.
  stamp_superblock_times(sb, static_cast<std::uint32_t>(fs.seams.clock.now()));
  fs.block_size = geometry.block_size;
  fs.fragment_size = geometry.fragment_size;
  fs.group_desc_count = static_cast<std::uint32_t>(geometry.groups.size());
  fs.desc_blocks = geometry.desc_blocks;
  fs.inode_blocks_per_group = geometry.inode_blocks_per_group;
  fs.bytes_per_inode = geometry.bytes_per_inode;
  // create_tables is given only the context, so the sizes and counts above have to be in place
  // first.
  if (!create_tables(fs)) return false;
  mark_superblock_copies(fs);
  for (std::uint32_t g = 0; g < fs.group_desc_count; ++g) {
    const Ext2GroupDesc& desc = geometry.groups[g];
    // The descriptor brings its free counts already computed; the marks below bring the block
    // bitmap in line with the blocks it names.
    fs.group_desc[g] = desc;
    bitmap_mark_range(*fs.block_map, desc.bg_inode_table, fs.inode_blocks_per_group);
    bitmap_mark(*fs.block_map, desc.bg_block_bitmap);
    bitmap_mark(*fs.block_map, desc.bg_inode_bitmap);
  }
  return true;
}

}  // namespace kelvorn
