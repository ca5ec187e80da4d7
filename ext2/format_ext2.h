// SPDX-License-Identifier: GPL-3.0-or-later
// Makes one partition an ext2 file system, through the bounded view of that partition.
#pragma once

#include <cstdint>
#include <string>

#include "disk/disk_layout_types.h"
#include "disk/partition_view.h"
#include "platform/source_tree.h"

namespace kelvorn {

struct Ext2Fs;

// Makes the view's partition a complete ext2 file system; label is the slot's
// label, possibly empty. nullptr on success, else the message ("can't
// initialize superblock", "can't allocate tables", "write error"). `progress`,
// when set, hears the zeroing of the inode tables, the long step.
const char* ext2_format_partition(PartitionView& view, const DiskGeometryEx& geometry, const std::string& label,
                                  const ProgressFn& progress = {});

// The same, with the files of `tree` written before the tables are flushed.
// Empty on success, else the message (those above, or why a file could not be
// copied).
std::string ext2_format_partition_with_files(PartitionView& view, const DiskGeometryEx& geometry,
                                             const std::string& label, const SourceTree& tree,
                                             const ProgressFn& progress = {});

// What a tree takes in a partition of `length` bytes and what the new file
// system has free for it.
struct Ext2ContentRoom {
  std::uint32_t block_size = 0;
  std::uint64_t needed_blocks = 0, free_blocks = 0;
  std::uint64_t needed_inodes = 0, free_inodes = 0;
};
// False when no ext2 layout fits the partition.
bool ext2_measure_content(std::uint64_t length, const DiskGeometryEx& geometry, const SourceTree& tree,
                          Ext2ContentRoom* room);

// Whether a partition of `length` bytes can be made an ext2 file system: the
// superblock, group geometry and table placement computed in memory, nothing
// written. nullptr when it can, else the message the format would give, with
// *why saying what does not fit.
const char* ext2_check_partition(std::uint64_t length, const DiskGeometryEx& geometry, std::string* why);

// Zeroes `count` sectors of the partition from `first_sector`. False when no
// memory is left, when the write fails, or, for sector 0, when the partition's
// first sector holds a BSD disklabel (then nothing is written).
bool zap_sectors(Ext2Fs& fs, std::uint32_t first_sector, std::uint32_t count);

// Gives back the context's descriptor table, block bitmap and inode bitmap;
// safe in any state.
void release_tables(Ext2Fs& fs);

}  // namespace kelvorn
