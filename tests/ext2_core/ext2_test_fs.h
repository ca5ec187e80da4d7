// SPDX-License-Identifier: GPL-3.0-or-later
// A file-system context for tests: the superblock image preset as the format
// entry presets it, the geometry settled, and optionally a disk under it.
#pragma once

#include <cstdint>

#include "ext2/ext2_fs.h"
#include "ext2/superblock.h"

namespace kelvorn::test {

constexpr std::uint32_t kBlock = 4096;

struct TestFs {
  Ext2SuperBlock image{};
  Ext2Fs fs;

  TestFs() { fs.super = &image; }
  TestFs(const TestFs&) = delete;
  TestFs& operator=(const TestFs&) = delete;

  // The superblock as the format entry presets it for a partition of `bytes`,
  // then the geometry. Touches no disk.
  bool init(std::uint64_t bytes) {
    fs.partition_length = bytes;
    preset_superblock(fs);
    return init_superblock(fs);
  }

  // Puts the context on a disk: the partition starts `window_offset` bytes in.
  void attach(DiskDevice& disk, std::uint32_t sector_size, std::uint64_t window_offset) {
    fs.geometry.Geometry.BytesPerSector = sector_size;
    partition_offset = window_offset;
    ext2_attach(fs, disk, window_offset);
  }

  // The same partition on another device (a fault wrapper over the same disk).
  void reattach(DiskDevice& disk) { ext2_attach(fs, disk, partition_offset); }

  std::uint64_t partition_offset = 0;

  // Places every group's bitmaps and inode table where the writer puts them:
  // after the superblock and descriptor copies in groups that carry them, at
  // the group's first block otherwise; the inode table from gb + desc_blocks + 3.
  void place_tables() {
    for (std::uint32_t g = 0; g < fs.group_desc_count; ++g) {
      const std::uint32_t gb = group_first_block(fs, g);
      const std::uint32_t bitmaps = group_has_super(image, g) ? gb + fs.desc_blocks + 1 : gb;
      Ext2GroupDesc& desc = fs.group_desc[g];
      desc.bg_block_bitmap = bitmaps;
      desc.bg_inode_bitmap = bitmaps + 1;
      desc.bg_inode_table = gb + fs.desc_blocks + 3;
      bitmap_mark(*fs.block_map, bitmaps);
      bitmap_mark(*fs.block_map, bitmaps + 1);
      for (std::uint32_t b = 0; b < fs.inode_blocks_per_group; ++b) bitmap_mark(*fs.block_map, desc.bg_inode_table + b);
    }
  }

  std::uint64_t block_offset(std::uint32_t block) const { return std::uint64_t{block} * kBlock; }
};

}  // namespace kelvorn::test
