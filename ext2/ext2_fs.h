// SPDX-License-Identifier: GPL-3.0-or-later
// The ext2 writer's context and its byte-granular, sector-aligned I/O.
//
// Every ext2 step reaches the disk only through ext2_read and ext2_write: they
// accept any byte range inside the partition (offsets relative to the
// partition's first byte, positioned through the partition's view) and move
// whole sectors of the disk's own size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ext2/ext2_bitmap.h"
#include "ext2/ext2_records.h"
#include "table/disk_geometry.h"
#include "disk/partition_view.h"
#include "base/failure.h"

namespace kelvorn {

struct Ext2Fs {
  std::int32_t block_size = 0;     // 1024 << s_log_block_size (4096 in every format made here)
  std::int32_t fragment_size = 0;  // 1024 << s_log_frag_size
  std::uint32_t group_desc_count = 0;
  std::uint32_t desc_blocks = 0;  // blocks of the descriptor table
  // The descriptor table: desc_blocks x block_size bytes, descriptor g at byte 32 x g.
  std::unique_ptr<Ext2GroupDesc[]> group_desc;
  Ext2SuperBlock* super = nullptr;  // the superblock image (not owned)
  std::uint32_t inode_blocks_per_group = 0;
  std::unique_ptr<Ext2Bitmap> inode_map;
  std::unique_ptr<Ext2Bitmap> block_map;
  std::uint32_t umask = 0;          // low 16 bits removed from new inodes' modes
  std::optional<PartitionView> view;  // the partition on the open disk
  // The answer of the last request ext2_read, ext2_write or a zeroing sent to
  // the partition: its failure, which the step it was part of reports with
  // its own text; none when it succeeded or was refused before the device.
  Outcome last_request;
  Seams seams;                      // the run's clock and UUID source (the view's, on a disk)
  DiskGeometryEx geometry{};        // Geometry.BytesPerSector is the transfer unit
  std::uint64_t partition_length = 0;  // bytes; no transfer reaches past it
  // One inode per this many bytes of partition; read by init_superblock when
  // s_inodes_count is 0 (the format entry sets 4096).
  std::uint32_t bytes_per_inode = 0;
  // 8 blocks of zeros for the zeroing writes, made when first needed (see zero_blocks).
  std::unique_ptr<std::uint8_t[]> zero_buffer;
  std::uint32_t zero_buffer_block_size = 0;
  // Hears the bytes zeroed so far of the inode tables' bytes (see zero_inode_tables).
  ProgressFn progress;
};

// Puts the context on a disk: its partition starts `partition_offset` bytes in
// and is partition_length bytes long, in sectors of the geometry's size.
inline void ext2_attach(Ext2Fs& fs, DiskDevice& device, std::uint64_t partition_offset) {
  fs.view.emplace(device, partition_offset, fs.partition_length, fs.geometry.Geometry.BytesPerSector);
}

// `what`, with the system's reason when the partition's last request failed;
// `what` alone before the context is attached.
inline Failure ext2_failure(const Ext2Fs& fs, std::string what) {
  return request_failure(fs.last_request, std::move(what));
}

// The disk's sector size, the unit of every transfer.
inline std::uint32_t ext2_sector_size(const Ext2Fs& fs) { return fs.geometry.Geometry.BytesPerSector; }

// Byte offset of block b inside the partition, formed in 64 bits.
inline std::uint64_t ext2_block_offset(const Ext2Fs& fs, std::uint32_t block) {
  return static_cast<std::uint64_t>(block) * static_cast<std::uint32_t>(fs.block_size);
}

// Read / write length bytes at a byte offset of the partition. Both fail when
// the range does not lie inside the partition, on a failed seek, and on a
// failed or short transfer. A write leaves every other byte as it was.
bool ext2_read(Ext2Fs& fs, std::uint64_t offset, std::uint32_t length, void* buffer);
bool ext2_write(Ext2Fs& fs, std::uint64_t offset, std::uint32_t length, const void* buffer);

// Base-2 logarithm rounded down; 0 for 0 and 1.
int log2_floor(std::uint32_t n);

}  // namespace kelvorn
