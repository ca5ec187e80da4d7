// SPDX-License-Identifier: GPL-3.0-or-later
#include "ext2/content_records.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/le.h"

namespace kelvorn {
namespace {

// Linux keeps the upper halves of owner and group in the inode's second
// system-dependent area: l_i_uid_high at byte 4 of it, l_i_gid_high at byte 6.
constexpr std::size_t kUidHighOffset = 4;
constexpr std::size_t kGidHighOffset = 6;

// Times of a 128-byte inode are signed 32-bit seconds: from 1901-12-13 to
// 2038-01-19; times outside are kept as the nearest of the two.
std::uint32_t inode_time(std::int64_t seconds) {
  // Clamped before the cast, which would otherwise wrap: 4102444800 (the year 2100) would become
  // -192522496, a date in 1963, and is kept as 2147483647 instead.
  const std::int64_t kept = std::clamp<std::int64_t>(seconds, INT32_MIN, INT32_MAX);
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(kept));
}

// Packs the names into blocks; with `out` null only counts the bytes.
std::uint64_t pack(std::uint32_t block_size, const std::vector<Ext2Name>* names,
                   const std::vector<std::size_t>& lengths, std::vector<std::uint8_t>* out) {
  // block_start is the offset of the current block and used the bytes taken in it. The offset of
  // the last record is kept because its length is corrected once it turns out to end a block.
  std::uint64_t block_start = 0, used = 0;
  std::uint64_t last = 0;  // offset of the last record
  bool any = false;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const std::uint32_t need = ext2_dir_rec_len(static_cast<std::uint32_t>(lengths[i]));
    // A record may not cross a block boundary. In a 1024-byte block with 1000 bytes used, a record
    // of 28 does not fit; if the last one began at 984, its length is stretched to 40 and the new
    // record starts at 1024.
    if (!any || used + need > block_size) {
      if (any && out) store_le16(out->data() + last + 4, static_cast<std::uint16_t>(block_start + block_size - last));
      block_start = any ? block_start + block_size : 0;
      used = 0;
      // Growing the vector can move its bytes, so the write pointer is taken anew for each record.
      // The zero fill also clears the padding after names.
      if (out) out->resize(block_start + block_size, 0);
    }
    any = true;
    last = block_start + used;
    if (out) {
      const Ext2Name& name = (*names)[i];
      std::uint8_t* at = out->data() + last;
      store_le32(at, name.ino);
      store_le16(at + 4, static_cast<std::uint16_t>(need));
      at[6] = static_cast<std::uint8_t>(name.name.size());
      at[7] = name.type;
      std::memcpy(at + kExt2DirEntryHeaderSize, name.name.data(), name.name.size());
    }
    used += need;
  }
  // The final block has no successor to trigger the stretching above, so its last record is closed
  // here.
  if (any && out) store_le16(out->data() + last + 4, static_cast<std::uint16_t>(block_start + block_size - last));
  return any ? block_start + block_size : 0;
}

}  // namespace

std::uint8_t ext2_file_type(SourceKind kind) {
  switch (kind) {
    case SourceKind::Directory: return kExt2FtDir;
    case SourceKind::File: return kExt2FtRegFile;
    case SourceKind::CharDevice: return 3;
    case SourceKind::BlockDevice: return 4;
    case SourceKind::Fifo: return 5;
    case SourceKind::Socket: return 6;
    case SourceKind::Symlink: return 7;
  }
  return kExt2FtUnknown;
}

std::uint16_t ext2_mode_type(SourceKind kind) {
  switch (kind) {
    case SourceKind::Directory: return kExt2SIfDir;
    // Type bits sit in the top four bits of i_mode, clear of the twelve permission bits
    // ext2_entry_inode adds.
    case SourceKind::File: return 0x8000;
    case SourceKind::CharDevice: return 0x2000;
    case SourceKind::BlockDevice: return 0x6000;
    case SourceKind::Fifo: return 0x1000;
    case SourceKind::Socket: return 0xC000;
    case SourceKind::Symlink: return 0xA000;
  }
  return 0;
}

std::vector<std::uint8_t> ext2_folder_image(std::uint32_t block_size, const std::vector<Ext2Name>& names) {
  std::vector<std::size_t> lengths;
  for (const Ext2Name& name : names) lengths.push_back(name.name.size());
  std::vector<std::uint8_t> out;
  pack(block_size, &names, lengths, &out);
  return out;
}

std::uint64_t ext2_folder_bytes(std::uint32_t block_size, const std::vector<std::size_t>& name_lengths) {
  // Counting runs the same placement loop as building the image, so the two sizes agree for equal
  // lengths in equal order.
  return pack(block_size, nullptr, name_lengths, nullptr);
}

Ext2Inode ext2_entry_inode(const SourceEntry& entry, std::uint16_t links) {
  Ext2Inode inode{};
  // The mask drops type bits the source mode may carry, leaving the kind to decide them: a file
  // with mode 0100644 gives 0644 and then 0x81A4.
  inode.i_mode = static_cast<std::uint16_t>(ext2_mode_type(entry.kind) | (entry.mode & 07777));
  // Owner 100000 is stored as 34464 here and 1 in the upper half below.
  inode.i_uid = static_cast<std::uint16_t>(entry.uid & 0xFFFF);
  inode.i_gid = static_cast<std::uint16_t>(entry.gid & 0xFFFF);
  store_le16(inode.osd2 + kUidHighOffset, static_cast<std::uint16_t>(entry.uid >> 16));
  store_le16(inode.osd2 + kGidHighOffset, static_cast<std::uint16_t>(entry.gid >> 16));
  // A directory's size is not known yet; write_folder sets it from the finished image.
  if (entry.kind == SourceKind::File || entry.kind == SourceKind::Symlink) {
    inode.i_size = static_cast<std::uint32_t>(entry.size & 0xFFFFFFFF);
    inode.i_dir_acl = static_cast<std::uint32_t>(entry.size >> 32);  // i_size_high of a regular file
  }
  inode.i_atime = inode_time(entry.atime);
  inode.i_ctime = inode_time(entry.ctime);
  inode.i_mtime = inode_time(entry.mtime);
  inode.i_links_count = links;
  if (entry.kind == SourceKind::CharDevice || entry.kind == SourceKind::BlockDevice) {
    const std::uint32_t major = entry.rdev_major, minor = entry.rdev_minor;
    // Small numbers use the old 16-bit form in i_block[0], so 8:1 becomes 0x0801. For larger ones
    // i_block[0] stays zero, which tells Linux to read i_block[1].
    if (major < 256 && minor < 256) {
      inode.i_block[0] = (major << 8) | minor;
    } else {
      // The low byte of minor stays at the bottom, major follows from bit 8, and the rest of minor
      // moves to bit 20: 259:300 becomes 0x11032C.
      inode.i_block[1] = (minor & 0xFF) | (major << 8) | ((minor & ~0xFFu) << 12);
    }
  }
  return inode;
}

}  // namespace kelvorn
