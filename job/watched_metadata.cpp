// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/watched_metadata.h"

#include <algorithm>

#include "exfat/exfat_content.h"
#include "ext2/superblock.h"
#include "fat32/fat_formatter.h"

namespace kelvorn {

namespace {

constexpr std::uint64_t kMostDescriptorBytes = 64 * 1024;

// Watches [at, at + length) of the partition, as far as it lies inside it.
void watch_inside(WrittenSectors& sectors, const PartitionWindow& window, std::uint64_t at, std::uint64_t length) {
  if (at >= window.length) return;
  sectors.watch(window.offset + at, std::min(length, window.length - at));
}

void watch_fat32(WrittenSectors& sectors, const PartitionWindow& window, const FatGeometry& geometry) {
  FatFormatter fat;
  fat_take_geometry(fat, geometry);
  const std::uint64_t sector = static_cast<std::uint64_t>(fat.bytes_per_sector);
  watch_inside(sectors, window, fat.backup_boot_sector * sector, sector);
  for (std::uint64_t copy = 0; copy < static_cast<std::uint64_t>(fat.fat_count); ++copy) {
    watch_inside(sectors, window, (fat.reserved_sectors + copy * fat.fat_sectors) * sector, sector);
  }
  const std::uint64_t cluster = sector * fat.sectors_per_cluster;
  watch_inside(sectors, window, std::uint64_t{fat.data_start_sector} * 512, cluster);
}

void watch_ext2(WrittenSectors& sectors, const PartitionWindow& window, const Ext2Geometry& geometry) {
  const Ext2SuperBlock& super = geometry.super;
  const std::uint64_t block = static_cast<std::uint64_t>(geometry.block_size);
  const std::uint64_t descriptors =
      std::min<std::uint64_t>(std::uint64_t{geometry.desc_blocks} * block, kMostDescriptorBytes);
  for (std::uint32_t group = 0; group < geometry.groups.size(); ++group) {
    if (!group_has_super(super, group)) continue;
    const std::uint64_t first = std::uint64_t{super.s_first_data_block} + std::uint64_t{group} * super.s_blocks_per_group;
    // Group 0's superblock lies 1024 bytes in, whatever the block size; the copies start their block.
    const std::uint64_t super_at = group == 0 ? 1024 : first * block;
    watch_inside(sectors, window, super_at, 1024);
    watch_inside(sectors, window, (first + 1) * block, descriptors);
  }
}

void watch_exfat(WrittenSectors& sectors, const PartitionWindow& window, const ExfatGeometry& geometry) {
  const std::uint64_t sector = geometry.bytes_per_sector();
  watch_inside(sectors, window, 12 * sector, sector);  // the backup boot sector
  watch_inside(sectors, window, std::uint64_t{geometry.fat_offset} * sector, sector);
  ExfatLayout layout;
  if (exfat_place(geometry, nullptr, &layout)) {
    watch_inside(sectors, window, geometry.cluster_at(layout.root_cluster), geometry.cluster_bytes());
  }
}

}  // namespace

void watch_file_systems(WrittenSectors& sectors, const PreparedRun& run) {
  for (int slot = 0; slot < run.count; ++slot) {
    const PreparedPartition& partition = run.partitions[slot];
    const PartitionWindow window = run.window(partition);
    if (const auto* fat = std::get_if<FatGeometry>(&partition.geometry)) watch_fat32(sectors, window, *fat);
    if (const auto* ext2 = std::get_if<Ext2Geometry>(&partition.geometry)) watch_ext2(sectors, window, *ext2);
    if (const auto* exfat = std::get_if<ExfatGeometry>(&partition.geometry)) watch_exfat(sectors, window, *exfat);
  }
}

}  // namespace kelvorn
