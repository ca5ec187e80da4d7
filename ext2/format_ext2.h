// SPDX-License-Identifier: GPL-3.0-or-later
// Makes one partition an ext2 file system, through the bounded view of that partition.
#pragma once

#include <cstdint>
#include <string>

#include "job/disk_layout_types.h"
#include "job/partition_view.h"

namespace kelvorn {

struct Ext2Fs;

// Makes the view's partition a complete ext2 file system; label is the slot's
// label, possibly empty. nullptr on success, else the message ("can't
// initialize superblock", "can't allocate tables", "write error"). `progress`,
// when set, hears the zeroing of the inode tables, the long step.
const char* ext2_format_partition(PartitionView& view, const DiskGeometryEx& geometry, const std::string& label,
                                  const ProgressFn& progress = {});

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
