// SPDX-License-Identifier: GPL-3.0-or-later
#include "ext2/ext2_file_system.h"

#include "ext2/content.h"
#include "ext2/ext2_geometry.h"
#include "ext2/format_ext2.h"
#include "ext2/superblock.h"

namespace kelvorn {
namespace {

// Answers the FileSystem interface for ext2 by passing each question to the ext2 geometry, content
// and format functions. compute_geometry has to come first: it leaves an Ext2Prepared with the
// layout and the disk's geometry, and folder_room, metadata_write_bytes, metadata_sample and write
// take it back through prepared_as, so they share one layout. When that cast yields nothing, the
// first three answer empty or zero and write fails. The class has no fields, so one constant
// instance can serve every caller.
class Ext2FileSystem final : public FileSystem {
 public:
  std::string_view name() const override { return "ext2"; }
  PartitionType code() const override { return kTypeExt2; }
  std::uint8_t mbr_type() const override { return 0x83; }  // Linux
  std::string_view gpt_type_guid() const override { return "0FC63DAF-8483-4772-8E79-3D69D8477DE4"; }  // Linux data

  LabelProblem label_problem(const std::string& label) const override { return ext2_label_problem(label); }

  std::uint64_t smallest_bytes() const override { return 0; }
  std::uint64_t largest_bytes(std::uint32_t) const override {
    // The product needs 64 bits: 4294967295 blocks of 4096 bytes come to 17592186040320 bytes, one
    // block short of 16 TiB.
    return 0xFFFFFFFFull * 4096;  // 32-bit block numbers of the largest block
  }
  // Only a length of 0 is turned away here; a length no group layout fits is refused by
  // compute_geometry, with a reason.
  bool large_enough(std::uint64_t bytes, std::uint32_t) const override { return bytes > 0; }
  bool too_small(const PreparedGeometry&) const override { return false; }

  Outcome compute_geometry(std::uint64_t /*offset*/, std::uint64_t length, const DiskGeometryEx& disk,
                           std::shared_ptr<const PreparedGeometry>* out) const override {
    Ext2Geometry geometry;
    // An Outcome that tests true carries a failure, so *out is set only when a layout was found.
    if (Outcome refused = ext2_compute_geometry(length, disk, &geometry)) return refused;
    *out = std::make_shared<Ext2Prepared>(std::move(geometry), disk);
    return {};
  }

  std::string content_problem(const SourceTree& tree) const override { return ext2_content_problem(tree); }
  FolderRoom folder_room(const PreparedGeometry& prepared, const SourceTree& tree) const override {
    const auto* ext2 = prepared_as<Ext2Prepared>(&prepared);
    if (!ext2) return {};
    const Ext2ContentRoom room = ext2_content_room(ext2->geometry, tree);
    return {room.needed_blocks * room.block_size, room.free_blocks * room.block_size, room.needed_inodes,
            room.free_inodes};
  }

  // Each group's bitmaps and inode table, every superblock copy with the descriptor table.
  std::uint64_t metadata_write_bytes(const PreparedGeometry& prepared) const override {
    const auto* ext2 = prepared_as<Ext2Prepared>(&prepared);
    if (!ext2) return 0;
    const Ext2Geometry& geometry = ext2->geometry;
    const std::uint64_t block = static_cast<std::uint64_t>(geometry.block_size);
    std::uint64_t blocks = 0;
    for (std::uint32_t group = 0; group < geometry.groups.size(); ++group) {
      // Two bitmap blocks plus the inode table. With 256 inode-table blocks and 1 descriptor
      // block, a group that also has a superblock copy counts 260 blocks, or 1064960 bytes at 4096
      // each.
      blocks += 2 + geometry.inode_blocks_per_group;
      if (group_has_super(geometry.super, group)) blocks += 1 + geometry.desc_blocks;
    }
    return blocks * block;
  }

  // Every superblock copy and the descriptor table after it (its first 64 KiB).
  std::vector<PartitionBytes> metadata_sample(const PreparedGeometry& prepared) const override {
    const auto* ext2 = prepared_as<Ext2Prepared>(&prepared);
    if (!ext2) return {};
    constexpr std::uint64_t kMostDescriptorBytes = 64 * 1024;
    const Ext2Geometry& geometry = ext2->geometry;
    const Ext2SuperBlock& super = geometry.super;
    const std::uint64_t block = static_cast<std::uint64_t>(geometry.block_size);
    // The cap covers 2048 descriptors of 32 bytes; a shorter table is sampled whole.
    const std::uint64_t descriptors =
        std::min<std::uint64_t>(std::uint64_t{geometry.desc_blocks} * block, kMostDescriptorBytes);
    std::vector<PartitionBytes> sample;
    for (std::uint32_t group = 0; group < geometry.groups.size(); ++group) {
      if (!group_has_super(super, group)) continue;
      // With s_first_data_block 0, 32768 blocks per group and 4096-byte blocks, group 1 starts at
      // block 32768: its superblock copy is at byte 134217728 and its descriptors at 134221824.
      const std::uint64_t first = std::uint64_t{super.s_first_data_block} + std::uint64_t{group} * super.s_blocks_per_group;
      // Group 0's superblock lies 1024 bytes in, whatever the block size; the copies start their block.
      sample.push_back({group == 0 ? 1024 : first * block, 1024});
      sample.push_back({(first + 1) * block, descriptors});
    }
    return sample;
  }

  Outcome write(PartitionView& view, const PreparedGeometry* prepared, const std::string& label,
                const SourceTree* content, const ProgressFn& progress) const override {
    const auto* ext2 = prepared_as<Ext2Prepared>(prepared);
    if (!ext2) return Failure(kExt2NoSuperblock);
    return content
               ? ext2_format_partition_with_files(view, ext2->disk, ext2->geometry, label, *content, progress)
               : ext2_format_partition(view, ext2->disk, ext2->geometry, label, progress);
  }
};

}  // namespace

const FileSystem& ext2_file_system() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const Ext2FileSystem kind;
  return kind;
}

}  // namespace kelvorn
