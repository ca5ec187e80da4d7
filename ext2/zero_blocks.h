// SPDX-License-Identifier: GPL-3.0-or-later
// Writing zeros over runs of blocks: the end wipe and the inode tables.
//
// On a disk whose zeros are better read (a stick), a run is read first and
// only what is not zero yet is written (see PartitionView::make_zeros).
// Elsewhere it is first handed to the disk's own zeroing request (hole
// punching on an image file) as one request; where the device has none or the
// request fails, it is written from the context's buffer of 8 zero blocks, 8
// blocks per write. The bytes on disk are the same either way.
#pragma once

#include <cstdint>

#include "ext2/ext2_fs.h"

namespace kelvorn {

// Zeroes count blocks from first_block. False on no memory or a failed write;
// then failed_block / failed_count (each optional) tell the run that failed.
// Makes the context's zero buffer when it is absent, even for a count of 0.
bool zero_blocks(Ext2Fs& fs, std::uint32_t first_block, std::uint32_t count,
                 std::uint32_t* failed_block = nullptr, std::uint32_t* failed_count = nullptr);

// Releases the context's zero buffer.
void release_zero_buffer(Ext2Fs& fs);
// Whether the context's zero buffer exists now.
bool zero_buffer_exists(const Ext2Fs& fs);

// Zeroes every group's inode table, telling fs.progress (when set) after each
// group; the zero buffer is released on return either way.
bool zero_inode_tables(Ext2Fs& fs);

}  // namespace kelvorn
