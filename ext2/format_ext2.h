// Formats one partition of a physical disk as ext2.
#pragma once

#include <cstdint>
#include <string>

#include "job/format_host.h"

namespace kelvorn {

struct Ext2Fs;

// disk_number selects "\\.\PhysicalDrive%d"; entry_index is the partition's
// entry in the disk's layout; label is the slot's label, possibly empty. True
// when the file system was made and the disk refreshed; false after a failure,
// which has already been shown through the host.
bool format_ext2(FormatterHost& host, int disk_number, int entry_index, const std::string& label);

// Zeroes `count` sectors of the partition from `first_sector`. False when no
// memory is left, when the write fails, or, for sector 0, when the partition's
// first sector holds a BSD disklabel (then nothing is written).
bool zap_sectors(Ext2Fs& fs, std::uint32_t first_sector, std::uint32_t count);

// Gives back the context's descriptor table, block bitmap and inode bitmap;
// safe in any state.
void release_tables(Ext2Fs& fs);

}  // namespace kelvorn
