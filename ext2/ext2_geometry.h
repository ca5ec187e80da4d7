// SPDX-License-Identifier: GPL-3.0-or-later
// The ext2 geometry of one partition: block count, groups, inodes per group,
// descriptor and inode-table blocks, and where every group's bitmaps and inode
// table go, computed from the partition's length and the disk's geometry
// before anything is written. A run computes it once, when it is prepared,
// and the write takes it as it is.
#pragma once

#include <cstdint>
#include <vector>

#include "table/disk_geometry.h"
#include "ext2/ext2_fs.h"
#include "ext2/ext2_records.h"
#include "base/failure.h"

namespace kelvorn {

struct Ext2Geometry {
  std::uint64_t length = 0;  // the partition's bytes it was computed for
  // The superblock as the geometry leaves it: counts, sizes, features and
  // fixed fields. The times, the UUID and the label come with the write.
  Ext2SuperBlock super{};
  std::int32_t block_size = 0;
  std::int32_t fragment_size = 0;
  std::uint32_t desc_blocks = 0;
  std::uint32_t inode_blocks_per_group = 0;
  std::uint32_t bytes_per_inode = 0;
  // One descriptor per group: its bitmaps' and inode table's blocks and its free counts.
  std::vector<Ext2GroupDesc> groups;
};

// What the format says of a partition whose superblock it cannot complete.
constexpr const char* kExt2NoSuperblock = "can't initialize superblock";

// The geometry of an ext2 file system in a partition of `length` bytes on a
// disk of `geometry`, or the refusal the format gives ("can't initialize
// superblock", "can't allocate tables"), with what does not fit as its
// reason. Pure: nothing is read or written.
Outcome ext2_compute_geometry(std::uint64_t length, const DiskGeometryEx& geometry, Ext2Geometry* out);

// Puts `geometry` into the context, as init_superblock and alloc_tables leave
// it: the superblock image with the clock's time, the empty bitmaps with the
// superblock copies and the group tables marked, and the descriptor table.
// False, with no bitmap or table made, when memory runs out.
bool ext2_take_geometry(Ext2Fs& fs, const Ext2Geometry& geometry);

}  // namespace kelvorn
