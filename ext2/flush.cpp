// SPDX-License-Identifier: GPL-3.0-or-later
// The flush: primary superblock, sparse backups, descriptor copies, bitmaps.
#include "ext2/flush.h"

#include "ext2/superblock.h"

namespace kelvorn {
namespace {

// Superblock copy (not for group 0, whose copy is the primary) and descriptor-table copy of one group.
bool write_group_copies(Ext2Fs& fs, std::uint32_t group) {
  Ext2SuperBlock& sb = *fs.super;
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  const std::uint32_t first = group_first_block(fs, group);
  sb.s_block_group_nr = static_cast<std::uint16_t>(group > 65535 ? 65535 : group);
  if (group != 0 && !ext2_write(fs, ext2_block_offset(fs, first), kExt2SuperblockSize, &sb)) return false;
  const auto* table = reinterpret_cast<const std::uint8_t*>(fs.group_desc.get());
  for (std::uint32_t j = 0; j < fs.desc_blocks; ++j) {
    if (!ext2_write(fs, ext2_block_offset(fs, first + 1 + j), block_size,
                    table + std::size_t{j} * block_size)) {
      return false;
    }
  }
  return true;
}

bool write_everything(Ext2Fs& fs) {
  Ext2SuperBlock& sb = *fs.super;
  if (!fs.group_desc) return false;
  // The copies go group by group, each block to a page of its own on a disk
  // whose partition does not start on a page: the disk may read those pages in
  // one go.
  for (std::uint32_t g = 0; fs.view && g < fs.group_desc_count; ++g) {
    if (group_has_super(sb, g)) {
      fs.view->will_write(ext2_block_offset(fs, group_first_block(fs, g)),
                          std::uint64_t{fs.desc_blocks + 1} * static_cast<std::uint32_t>(fs.block_size));
    }
  }
  if (!ext2_write(fs, kExt2SuperblockOffset, kExt2SuperblockSize, &sb)) return false;
  // Backups record the file system as not cleanly unmounted; only the primary says clean.
  sb.s_state = static_cast<std::uint16_t>(sb.s_state & ~kExt2ValidFs);
  for (std::uint32_t g = 0; g < fs.group_desc_count; ++g) {
    if (group_has_super(sb, g) && !write_group_copies(fs, g)) return false;
  }
  return write_bitmaps(fs);
}

}  // namespace

bool flush(Ext2Fs& fs) {
  Ext2SuperBlock& sb = *fs.super;
  sb.s_wtime = static_cast<std::uint32_t>(fs.seams.clock.now());
  const std::uint16_t state = sb.s_state;
  sb.s_block_group_nr = 0;
  const bool ok = write_everything(fs);
  sb.s_state = state;
  sb.s_block_group_nr = 0;
  return ok;
}

}  // namespace kelvorn
