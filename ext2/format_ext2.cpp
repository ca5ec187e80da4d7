// SPDX-License-Identifier: GPL-3.0-or-later
// The ext2 format of one partition: takes the computed geometry and runs
// every step of the writer in order; the first failure ends it.
#include "ext2/format_ext2.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ext2/content.h"
#include "ext2/ext2_fs.h"
#include "ext2/ext2_geometry.h"
#include "ext2/flush.h"
#include "ext2/special_inodes.h"
#include "ext2/superblock.h"
#include "ext2/zero_blocks.h"
#include "disk/label_rules.h"
#include "base/le.h"

namespace kelvorn {
namespace {

constexpr std::uint32_t kEndWipeBytes = 65536;
constexpr std::uint32_t kBsdLabelMagic = 0x82564557;
constexpr std::uint32_t kBsdLabelMagicSwapped = 0x57455682;
constexpr std::uint32_t kBsdLabelOffset = 64;

// The UUID, and the maximal mount count spread by it so that disks made together are not all checked
// together.
void set_identity(Ext2Fs& fs, const std::string& label) {
  Ext2SuperBlock& sb = *fs.super;
  std::uint8_t uuid[16];
  fs.seams.uuids.for_partition(fs.view->offset(), uuid);
  std::memcpy(sb.s_uuid, uuid, sizeof uuid);
  std::uint32_t sum = 0;
  for (std::uint8_t byte : uuid) sum += byte;
  sb.s_max_mnt_count = static_cast<std::uint16_t>(sb.s_max_mnt_count + sum % 20);
  if (!label.empty()) {
    std::memset(sb.s_volume_name, 0, sizeof sb.s_volume_name);
    // At most 16 bytes, and never the first bytes of a character that does not fit.
    const std::string name = utf8_prefix(label, sizeof sb.s_volume_name);
    std::memcpy(sb.s_volume_name, name.data(), name.size());
  }
}

// Zeroes the last 16 to 31 blocks of the file system, where stale metadata of
// an earlier file system would otherwise be found.
bool wipe_end(Ext2Fs& fs) {
  const std::uint32_t reserve = kEndWipeBytes / static_cast<std::uint32_t>(fs.block_size);
  const std::uint32_t blocks = fs.super->s_blocks_count;
  std::uint32_t start = blocks / reserve * reserve;
  if (start > reserve) start -= reserve;
  return start == 0 || zero_blocks(fs, start, blocks - start);
}

// Everything after the tables are placed, the files of `tree` (when given)
// before the tables are flushed.
Outcome write_file_system(Ext2Fs& fs, const SourceTree* tree) {
  if (!zap_sectors(fs, 0, 2) || !wipe_end(fs) || !zero_inode_tables(fs) || !create_root_dir(fs) ||
      !create_lost_found(fs) || !reserve_inodes(fs) || !create_badblocks_inode(fs)) {
    return ext2_failure(fs, kPartitionWriteError);
  }
  if (tree) {
    if (Outcome failed = ext2_write_content(fs, *tree)) return failed;
  }
  if (!flush(fs)) return ext2_failure(fs, kPartitionWriteError);
  return {};
}

// The whole format with the geometry computed for the partition; the failure
// with the system's reason for the request that failed, if one did.
Outcome format_partition(Ext2Fs& fs, const Ext2Geometry& geometry, const std::string& label,
                         const SourceTree* tree = nullptr) {
  if (geometry.length != fs.partition_length || geometry.groups.empty() || !ext2_take_geometry(fs, geometry)) {
    return Failure(kExt2NoSuperblock);
  }
  if (!zap_sectors(fs, 2, 6)) return ext2_failure(fs, kPartitionWriteError);
  set_identity(fs, label);
  return write_file_system(fs, tree);
}

// The context and superblock image of a format of `view`.
struct Ext2Run {
  std::unique_ptr<Ext2SuperBlock> image = std::make_unique<Ext2SuperBlock>();
  Ext2Fs fs;

  Ext2Run(PartitionView& view, const DiskGeometryEx& geometry, const ProgressFn& progress) {
    fs.super = image.get();
    fs.geometry = geometry;
    fs.partition_length = view.length();
    fs.view = view;
    fs.seams = view.seams();
    fs.progress = progress;
  }
  ~Ext2Run() { release_tables(fs); }
};

}  // namespace

bool zap_sectors(Ext2Fs& fs, std::uint32_t first_sector, std::uint32_t count) {
  const std::uint32_t sector = ext2_sector_size(fs);
  const std::uint64_t bytes = std::uint64_t{count} * sector;
  if (bytes > 0xFFFFFFFFu) return false;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[bytes == 0 ? 1 : bytes]());
  if (!buffer) return false;
  if (first_sector == 0 && sector >= kBsdLabelOffset + 4 && ext2_read(fs, 0, sector, buffer.get())) {
    const std::uint32_t magic = load_le32(buffer.get() + kBsdLabelOffset);
    if (magic == kBsdLabelMagic || magic == kBsdLabelMagicSwapped) return false;
    std::memset(buffer.get(), 0, sector);
  }
  // A failed write is a failed format: stale boot sectors left behind would
  // make the partition look like another file system as well.
  return ext2_write(fs, std::uint64_t{first_sector} * sector, static_cast<std::uint32_t>(bytes),
                    buffer.get());
}

void release_tables(Ext2Fs& fs) {
  free_group_desc(fs);
  free_block_bitmap(fs);
  free_inode_bitmap(fs);
}

Outcome ext2_format_partition(PartitionView& view, const DiskGeometryEx& geometry, const Ext2Geometry& layout,
                              const std::string& label, const ProgressFn& progress) {
  // A fresh context and superblock image for every partition: nothing carries over.
  Ext2Run run(view, geometry, progress);
  return format_partition(run.fs, layout, label);
}

Outcome ext2_format_partition_with_files(PartitionView& view, const DiskGeometryEx& geometry,
                                         const Ext2Geometry& layout, const std::string& label,
                                         const SourceTree& tree, const ProgressFn& progress) {
  Ext2Run run(view, geometry, progress);
  return format_partition(run.fs, layout, label, &tree);
}

Ext2ContentRoom ext2_content_room(const Ext2Geometry& geometry, const SourceTree& tree) {
  Ext2Fs fs;
  fs.block_size = geometry.block_size;
  const Ext2ContentNeeds needs = ext2_content_needs(fs, tree);
  const Ext2SuperBlock& sb = geometry.super;
  const auto block_size = static_cast<std::uint32_t>(geometry.block_size);
  // The format itself takes the root directory's block and lost+found's; the
  // root's block comes back when the files are written.
  const std::uint64_t taken = 1 + kLostFoundSize / block_size;
  Ext2ContentRoom room;
  room.block_size = block_size;
  room.needed_blocks = needs.blocks;
  room.free_blocks = sb.s_free_blocks_count > taken ? sb.s_free_blocks_count - taken + 1 : 0;
  room.needed_inodes = needs.inodes;
  const std::uint32_t first = first_usable_inode(sb);  // inodes below it and lost+found are taken
  room.free_inodes = sb.s_inodes_count > first ? sb.s_inodes_count - first : 0;
  return room;
}

}  // namespace kelvorn
