// SPDX-License-Identifier: GPL-3.0-or-later
// Makes one partition an ext2 file system, through the bounded view of that
// partition, with the geometry computed for it beforehand (ext2/ext2_geometry.h).
#pragma once

#include <cstdint>
#include <string>

#include "table/disk_geometry.h"
#include "disk/partition_view.h"
#include "ext2/ext2_geometry.h"
#include "base/failure.h"
#include "content/source_tree.h"

namespace kelvorn {

struct Ext2Fs;

// Makes the view's partition a complete ext2 file system of `layout` (the
// geometry computed for a partition of the view's length); label is the
// slot's label, possibly empty. Nothing on success, else the failure ("can't
// initialize superblock" when the layout is not the view's or memory runs
// out, nothing written; "write error", with the system's reason for the
// request that failed). `progress`, when set, hears the zeroing of the inode
// tables, the long step.
Outcome ext2_format_partition(PartitionView& view, const DiskGeometryEx& geometry, const Ext2Geometry& layout,
                              const std::string& label, const ProgressFn& progress = {});

// The same, with the files of `tree` written before the tables are flushed
// (the failures above, or why a file could not be copied).
Outcome ext2_format_partition_with_files(PartitionView& view, const DiskGeometryEx& geometry,
                                         const Ext2Geometry& layout, const std::string& label,
                                         const SourceTree& tree, const ProgressFn& progress = {});

// What a tree takes in a file system of `geometry` and what the new file
// system has free for it.
struct Ext2ContentRoom {
  std::uint32_t block_size = 0;
  std::uint64_t needed_blocks = 0, free_blocks = 0;
  std::uint64_t needed_inodes = 0, free_inodes = 0;
};
Ext2ContentRoom ext2_content_room(const Ext2Geometry& geometry, const SourceTree& tree);

// Zeroes `count` sectors of the partition from `first_sector`. False when no
// memory is left, when the write fails, or, for sector 0, when the partition's
// first sector holds a BSD disklabel (then nothing is written).
bool zap_sectors(Ext2Fs& fs, std::uint32_t first_sector, std::uint32_t count);

// Gives back the context's descriptor table, block bitmap and inode bitmap;
// safe in any state.
void release_tables(Ext2Fs& fs);

}  // namespace kelvorn
