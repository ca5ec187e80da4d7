// SPDX-License-Identifier: GPL-3.0-or-later
#include "exfat/exfat_geometry.h"

#include <algorithm>
#include <string>

namespace kelvorn {

namespace {

constexpr std::uint64_t kAlignment = 1u << 20;            // of the disk
constexpr std::uint32_t kBootRegionsSectors = 24;         // main and backup boot region
constexpr std::uint64_t kMostClusters = 0xFFFFFFF5;       // 2^32 - 11
constexpr std::uint64_t kMiB = 1u << 20;

int shift_of(std::uint32_t power_of_two) {
  int shift = 0;
  while ((1u << shift) < power_of_two) ++shift;
  return shift;
}

// The first sector at or after `sector` of the volume that starts a 1 MiB unit of the disk.
std::uint64_t aligned_sector(const ExfatGeometry& g, std::uint64_t sector) {
  const std::uint64_t at = g.partition_offset + (sector << g.bytes_per_sector_shift);
  const std::uint64_t boundary = (at + kAlignment - 1) / kAlignment * kAlignment;
  return (boundary - g.partition_offset) >> g.bytes_per_sector_shift;
}

std::uint32_t fat_sectors(const ExfatGeometry& g, std::uint64_t clusters) {
  const std::uint64_t bytes = (clusters + 2) * 4;
  return static_cast<std::uint32_t>((bytes + g.bytes_per_sector() - 1) >> g.bytes_per_sector_shift);
}

Failure refusal(std::string why) { return Failure(kExfatNoLayout, std::move(why)); }

}  // namespace

std::uint32_t exfat_cluster_bytes(std::uint64_t length) {
  if (length <= 256 * kMiB) return 4u << 10;
  if (length <= 32 * 1024 * kMiB) return 32u << 10;
  return 128u << 10;
}

Outcome exfat_compute_geometry(std::uint64_t partition_offset, std::uint64_t length, std::uint32_t sector_size,
                               ExfatGeometry* out) {
  if (sector_size < 512 || sector_size > 4096 || (sector_size & (sector_size - 1)) != 0) {
    return refusal("exFAT takes sectors of 512 to 4096 bytes, the disk has " + std::to_string(sector_size));
  }
  if (partition_offset % sector_size != 0) return refusal("the partition does not start on a sector");
  if (length < kExfatMinBytes) {
    return refusal("exFAT needs at least " + std::to_string(kExfatMinBytes / kMiB) + " MiB, the partition has " +
                   std::to_string(length) + " bytes");
  }
  ExfatGeometry g;
  g.partition_offset = partition_offset;
  g.length = length;
  g.bytes_per_sector_shift = static_cast<std::uint8_t>(shift_of(sector_size));
  const std::uint32_t cluster_bytes = std::max(exfat_cluster_bytes(length), sector_size);
  g.sectors_per_cluster_shift = static_cast<std::uint8_t>(shift_of(cluster_bytes) - g.bytes_per_sector_shift);
  g.volume_length = length >> g.bytes_per_sector_shift;

  const std::uint64_t fat_offset = aligned_sector(g, kBootRegionsSectors);
  // The FAT sized for every cluster the space after it could hold; the heap
  // after it then holds no more than that.
  const std::uint64_t most = std::min(
      fat_offset < g.volume_length ? (g.volume_length - fat_offset) >> g.sectors_per_cluster_shift : 0, kMostClusters);
  const std::uint64_t heap = aligned_sector(g, fat_offset + fat_sectors(g, most));
  if (heap >= g.volume_length || heap > 0xFFFFFFFFu) {
    return refusal("the FAT and its alignment leave no room for clusters in " + std::to_string(length) + " bytes");
  }
  const std::uint64_t clusters = std::min((g.volume_length - heap) >> g.sectors_per_cluster_shift, kMostClusters);
  // The bitmap, the up-case table and the root directory need a few clusters.
  if (clusters < 16) return refusal("only " + std::to_string(clusters) + " clusters fit");
  g.fat_offset = static_cast<std::uint32_t>(fat_offset);
  g.cluster_heap_offset = static_cast<std::uint32_t>(heap);
  g.cluster_count = static_cast<std::uint32_t>(clusters);
  g.fat_length = fat_sectors(g, clusters);
  *out = g;
  return {};
}

}  // namespace kelvorn
