// SPDX-License-Identifier: GPL-3.0-or-later
#include "fat32/fat_geometry.h"

#include <string>

namespace kelvorn {
namespace {

// Computes a partition's FAT32 layout on a scratch formatter record and hands it over as plain
// values. Those values are later copied into the record that builds the images, so planning and
// writing share one result. A layout that fails becomes an Outcome with a reason worked out again
// from the same rounded size.
std::string no_layout_reason(const FatFormatter& fat, std::uint64_t length) {
  const std::uint64_t sectors = fat.size_kib * 1024 / static_cast<std::uint64_t>(fat.bytes_per_sector);
  // The same limit as in fat_compute_layout: with 512-byte sectors, 2 TiB is 4294967296 sectors,
  // one too many.
  if (sectors > 0xFFFFFFFFu) {
    return std::to_string(sectors) + " sectors of " + std::to_string(fat.bytes_per_sector) +
           " bytes, more than a FAT32 volume can count (4294967295)";
  }
  return "no FAT32 layout fits " + std::to_string(length) + " bytes";
}

}  // namespace

Outcome fat_compute_geometry(std::uint64_t length, const DiskGeometry& geometry, FatGeometry* out) {
  FatFormatter fat;
  fat.size_kib = length / 1024;
  fat_establish_params(fat, geometry);
  // Returns before the first assignment, so a refusal leaves *out as it was.
  if (!fat_compute_layout(fat)) return Failure(kFatNoLayout, no_layout_reason(fat, length));
  out->length = length;
  out->bytes_per_sector = fat.bytes_per_sector;
  out->sectors_per_track = fat.sectors_per_track;
  out->heads = fat.heads;
  out->size_kib = fat.size_kib;
  out->sectors_per_cluster = fat.sectors_per_cluster;
  out->total_sectors = fat.total_sectors;
  out->fat_sectors = fat.fat_sectors;
  out->cluster_count = fat.cluster_count;
  out->data_start_sector = fat.data_start_sector;
  return {};
}

void fat_take_geometry(FatFormatter& fat, const FatGeometry& geometry) {
  fat.bytes_per_sector = geometry.bytes_per_sector;
  fat.sectors_per_track = geometry.sectors_per_track;
  fat.heads = geometry.heads;
  fat.size_kib = geometry.size_kib;
  fat.sectors_per_cluster = geometry.sectors_per_cluster;
  fat.total_sectors = geometry.total_sectors;
  fat.fat_sectors = geometry.fat_sectors;
  fat.cluster_count = geometry.cluster_count;
  fat.data_start_sector = geometry.data_start_sector;
}

std::uint32_t fat_planned_cluster_count(std::uint64_t partition_bytes, std::uint32_t device_sector_size) {
  DiskGeometry geometry{};
  geometry.BytesPerSector = device_sector_size;
  FatGeometry planned;
  // An Outcome tests true when it holds a failure, hence 0 on the true branch.
  return fat_compute_geometry(partition_bytes, geometry, &planned) ? 0 : planned.cluster_count;
}

}  // namespace kelvorn
