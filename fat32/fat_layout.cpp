// SPDX-License-Identifier: GPL-3.0-or-later
// Step 2a of a FAT32 format: where everything goes. The FAT size and cluster
// count come from one estimate per cluster size; the cluster size doubles only
// while the estimate gives no usable cluster count.
#include "fat32/fat_formatter.h"

namespace kelvorn {

namespace {

constexpr std::uint32_t kMaxClusters = 0x0FFFFFF0;
constexpr std::uint64_t kLargestClusterBytes = 65536;  // 128 sectors of 512 bytes
constexpr std::uint64_t kMinDataKib = 32;           // room the data area needs at least

struct ClusterPass {
  std::uint32_t fat_sectors = 0;
  std::uint32_t clusters = 0;  // 0: this cluster size is unusable
};

// One pass of the search: FAT size and cluster count for one cluster size.
ClusterPass try_cluster_size(const FatFormatter& fat, std::uint64_t data_sectors, std::uint64_t numerator,
                             std::uint64_t sectors_per_cluster) {
  const std::uint64_t sector = static_cast<std::uint64_t>(fat.bytes_per_sector);
  const std::uint64_t copies = static_cast<std::uint64_t>(fat.fat_count);
  ClusterPass pass;
  const auto estimate = static_cast<std::uint32_t>(numerator / (sectors_per_cluster * sector + copies * 4));
  pass.fat_sectors = static_cast<std::uint32_t>((std::uint64_t{estimate} * 4 + 7 + sector) / sector);
  const std::uint64_t fat_area = copies * pass.fat_sectors;
  if (fat_area >= data_sectors) return pass;  // no room left for a single cluster
  pass.clusters = static_cast<std::uint32_t>((data_sectors - fat_area) / sectors_per_cluster);
  std::uint64_t max_clusters = std::uint64_t{pass.fat_sectors} * sector / 4;
  if (max_clusters > kMaxClusters) max_clusters = kMaxClusters;
  if (pass.clusters > max_clusters) pass.clusters = 0;
  return pass;
}

}  // namespace

bool fat_compute_layout(FatFormatter& fat) {
  const std::uint64_t sector = static_cast<std::uint64_t>(fat.bytes_per_sector);
  const std::uint64_t reserved = static_cast<std::uint64_t>(fat.reserved_sectors);
  fat.total_sectors = fat.size_kib * 1024 / sector;
  fat.fat_sectors = fat.cluster_count = fat.data_start_sector = 0;
  // The boot sector counts sectors in 32 bits; a larger volume cannot be described.
  if (fat.total_sectors > 0xFFFFFFFFu || fat.total_sectors <= reserved || fat.sectors_per_cluster == 0) {
    return false;
  }
  const std::uint64_t data_sectors = fat.total_sectors - reserved;
  const std::uint64_t numerator = data_sectors * sector + static_cast<std::uint64_t>(fat.fat_count) * 8;

  ClusterPass pass;
  std::uint32_t sectors_per_cluster = fat.sectors_per_cluster;
  for (;;) {
    pass = try_cluster_size(fat, data_sectors, numerator, sectors_per_cluster);
    if (pass.clusters != 0) break;
    sectors_per_cluster *= 2;
    if (sectors_per_cluster * sector > kLargestClusterBytes) return false;
  }
  fat.sectors_per_cluster = static_cast<std::uint8_t>(sectors_per_cluster);
  fat.fat_sectors = pass.fat_sectors;
  fat.cluster_count = pass.clusters;
  const std::uint64_t system_sectors = reserved + static_cast<std::uint64_t>(fat.fat_count) * fat.fat_sectors;
  fat.data_start_sector = static_cast<std::uint32_t>(system_sectors * (sector / 512));
  return fat.size_kib >= (std::uint64_t{fat.data_start_sector} + 1) / 2 + kMinDataKib;
}

}  // namespace kelvorn
