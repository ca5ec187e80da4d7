// SPDX-License-Identifier: GPL-3.0-or-later
// Directory records, linking and mkdir.
#include "ext2/directory.h"

#include <cstring>
#include <new>
#include <vector>

#include "ext2/file_map.h"
#include "ext2/inode.h"

namespace kelvorn {
namespace {

// Builds directory blocks as chains of records, each leading to the next by its rec_len, and adds
// names to them. A new block starts with records that together span it. Linking a name looks for a
// record with enough spare room, splits it if it is in use and writes the directory back. Making a
// directory joins both: the new block and inode are written first, then the name is linked into
// the parent, and last the inode and block are counted as used.
Ext2DirEntry* entry_at(std::uint8_t* bytes, std::uint32_t offset) {
  return reinterpret_cast<Ext2DirEntry*>(bytes + offset);
}

void fill_entry(Ext2DirEntry* entry, std::uint32_t ino, std::uint16_t rec_len, std::uint8_t type,
                const char* name, std::uint8_t name_len) {
  entry->inode = ino;
  entry->rec_len = rec_len;
  entry->name_len = name_len;
  entry->file_type = type;
  std::memcpy(ext2_dir_entry_name(entry), name, name_len);
}

// Offset of the first record that can take a name needing `need` bytes; false when none can.
bool find_room(std::uint8_t* bytes, std::uint32_t size, std::uint32_t need, std::uint32_t* found) {
  for (std::uint32_t at = 0; at + kExt2DirEntryHeaderSize <= size;) {
    const Ext2DirEntry* entry = entry_at(bytes, at);
    const std::uint32_t rec_len = entry->rec_len;
    // A broken length ends the search, since following it could leave the buffer or never advance.
    if (rec_len < kExt2DirEntryHeaderSize || rec_len % 4 != 0 || rec_len > size - at) return false;
    // A free record offers its whole length, one in use only what lies behind its name. A ".."
    // record of 4084 bytes needs 12 itself, so a 5-byte name, which needs 16, fits.
    const std::uint32_t own = entry->inode == 0 ? 0 : ext2_dir_rec_len(entry->name_len);
    if (rec_len >= need + own) {
      *found = at;
      return true;
    }
    at += rec_len;
  }
  return false;
}

}  // namespace

std::uint8_t dir_file_type(const Ext2Fs& fs) {
  // Without the feature this byte is the upper half of a 16-bit name length, so it has to be 0.
  return (fs.super->s_feature_incompat & kExt2FeatureIncompatFiletype) != 0 ? kExt2FtDir : kExt2FtUnknown;
}

std::unique_ptr<std::uint8_t[]> new_dir_block(const Ext2Fs& fs, std::uint32_t dir, std::uint32_t parent) {
  const std::uint32_t block_size = static_cast<std::uint32_t>(fs.block_size);
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[block_size]());
  if (!block) return block;
  // The buffer is zeroed, so this lone record has inode 0 and is free. For a real directory two
  // records replace it that still fill the block: 12 + 4084 bytes of 4096.
  entry_at(block.get(), 0)->rec_len = static_cast<std::uint16_t>(block_size);
  if (dir != 0) {
    const std::uint8_t type = dir_file_type(fs);
    fill_entry(entry_at(block.get(), 0), dir, 12, type, ".", 1);
    fill_entry(entry_at(block.get(), 12), parent, static_cast<std::uint16_t>(block_size - 12), type, "..", 2);
  }
  return block;
}

bool link_entry(Ext2Fs& fs, std::uint32_t dir, std::uint32_t ino, std::uint8_t type,
                const std::string& name) {
  // A name that is already present is not noticed; the caller has to rule that out.
  if (name.empty() || name.size() > kExt2NameLen) return false;
  const std::uint32_t need = ext2_dir_rec_len(static_cast<std::uint32_t>(name.size()));
  Ext2Inode inode;
  if (!read_inode(fs, dir, &inode) || inode.i_size == 0) return false;
  const std::uint32_t size = inode.i_size;
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[size]);
  std::uint32_t at = 0;
  if (!bytes || !read_file_range(fs, dir, 0, bytes.get(), size) || !find_room(bytes.get(), size, need, &at)) {
    return false;
  }
  Ext2DirEntry* entry = entry_at(bytes.get(), at);
  // The old record shrinks to what its name needs and the new one takes the rest, so the chain
  // still ends where it did: a ".." of 4084 bytes at offset 12 keeps 12, and the new record gets
  // 4072 at offset 24.
  if (entry->inode != 0) {
    const std::uint32_t keep = ext2_dir_rec_len(entry->name_len);
    const std::uint32_t rest = entry->rec_len - keep;
    entry->rec_len = static_cast<std::uint16_t>(keep);
    entry = entry_at(bytes.get(), at + keep);
    entry->rec_len = static_cast<std::uint16_t>(rest);
  }
  fill_entry(entry, ino, entry->rec_len, type, name.data(), static_cast<std::uint8_t>(name.size()));
  return write_file_range(fs, dir, 0, bytes.get(), size);
}

bool make_directory(Ext2Fs& fs, std::uint32_t parent, std::uint32_t ino, const std::string& name,
                    std::uint32_t* out_ino, Ext2Inode* out_inode) {
  const std::uint32_t now = static_cast<std::uint32_t>(fs.seams.clock.now());
  if (ino == 0 && !find_free_inode(fs, parent, &ino)) return false;
  if (out_ino) *out_ino = ino;
  std::uint32_t block = 0;
  if (!find_free_block(fs, 0, &block)) return false;
  auto contents = new_dir_block(fs, ino, parent);
  if (!contents) return false;
  Ext2Inode parent_inode{};
  // Read before the first write, so a failure here leaves the disk as it was.
  if (parent != ino && !read_inode(fs, parent, &parent_inode)) return false;

  Ext2Inode inode{};
  inode.i_mode = static_cast<std::uint16_t>(kExt2SIfDir | (kExt2PermAll & ~fs.umask & 0xFFFF));
  inode.i_size = static_cast<std::uint32_t>(fs.block_size);
  inode.i_atime = now;
  inode.i_ctime = now;
  inode.i_mtime = now;
  inode.i_links_count = 2;
  inode.i_blocks = static_cast<std::uint32_t>(fs.block_size) / 512;
  inode.i_block[0] = block;
  if (!write_block(fs, block, contents.get()) || !write_inode(fs, ino, inode)) return false;
  if (out_inode) *out_inode = inode;

  if (parent != ino) {
    if (!link_entry(fs, parent, ino, dir_file_type(fs), name)) return false;
    // The new directory's ".." is one more link to the parent.
    parent_inode.i_links_count += 1;
    if (!write_inode(fs, parent, parent_inode)) return false;
  }
  update_block_usage(fs, block, +1);
  update_inode_usage(fs, ino, +1, true);
  return true;
}

}  // namespace kelvorn
