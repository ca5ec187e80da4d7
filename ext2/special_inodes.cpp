// SPDX-License-Identifier: GPL-3.0-or-later
// Root directory, lost+found, reserved inodes and the bad-block inode.
#include "ext2/special_inodes.h"

#include "ext2/directory.h"
#include "ext2/file_map.h"
#include "ext2/inode.h"
#include "ext2/superblock.h"

namespace kelvorn {

bool create_root_dir(Ext2Fs& fs) {
  Ext2Inode root{};
  if (!make_directory(fs, kExt2RootIno, kExt2RootIno, std::string(), nullptr, &root)) return false;
  root.i_uid = 0;
  root.i_gid = 0;
  return write_inode(fs, kExt2RootIno, root);
}

// A disk that is full stops the growth quietly; a disk that fails a write
// fails the format, since the directory on disk would not match the bitmaps.
bool create_lost_found(Ext2Fs& fs) {
  const auto empty = new_dir_block(fs, 0, 0);  // without it the directory is made but not grown
  fs.umask = 077;
  std::uint32_t ino = 0;
  Ext2Inode inode{};
  if (!make_directory(fs, kExt2RootIno, 0, "lost+found", &ino, &inode)) return false;
  if (!empty) return true;
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  std::uint32_t size = inode.i_size;
  while (size < kLostFoundSize) {
    std::uint32_t block = 0;
    if (!find_free_block(fs, 0, &block)) break;
    if (!allocate_block(fs, block, &block)) return false;  // takes the block just found
    if (!append_file_block(fs, inode, block)) {
      update_block_usage(fs, block, -1);  // not part of the directory after all
      return false;
    }
    if (!write_block(fs, block, empty.get())) return false;
    inode.i_blocks += block_size / 512;
    size += block_size;
  }
  inode.i_size = size;
  return write_inode(fs, ino, inode);
}

bool reserve_inodes(Ext2Fs& fs) {
  const std::uint32_t first = first_usable_inode(*fs.super);
  for (std::uint32_t i = kExt2RootIno + 1; i < first; ++i) update_inode_usage(fs, i, +1, false);
  return true;
}

// An empty bad-block list, as checkers expect it: no type bits, no links.
bool create_badblocks_inode(Ext2Fs& fs) {
  const std::uint32_t now = static_cast<std::uint32_t>(fs.seams.clock.now());
  update_inode_usage(fs, kExt2BadIno, +1, false);
  Ext2Inode inode{};
  inode.i_mode = 0;
  inode.i_links_count = 0;
  inode.i_atime = now;
  inode.i_ctime = now;
  inode.i_mtime = now;
  return write_inode(fs, kExt2BadIno, inode);
}

}  // namespace kelvorn
