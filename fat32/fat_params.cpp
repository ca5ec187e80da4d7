// Step 1 of a FAT32 format: the label, the geometry copied into the boot
// sector, and the cluster size the layout search starts from.
#include <cstdio>

#include "fat32/fat_formatter.h"

namespace kelvorn {

void fat_format_label(const std::string& label, char out[12]) {
  std::snprintf(out, 12, "%-11.11s", label.c_str());
}

std::uint8_t fat_starting_cluster_size(std::uint64_t size_kib) {
  const std::uint64_t size_mib = (size_kib + 1023) / 1024;
  if (size_mib < 256) return 1;
  if (size_mib < 8192) return 8;
  if (size_mib < 16384) return 16;
  return 32;
}

void fat_establish_params(FatFormatter& fat, const DiskGeometry& geometry) {
  fat.sectors_per_track = static_cast<std::uint16_t>(geometry.SectorsPerTrack);
  fat.heads = static_cast<std::uint16_t>(geometry.TracksPerCylinder);
  fat.media = 0xF8;
  fat.sectors_per_cluster = fat_starting_cluster_size(fat.size_kib);
}

}  // namespace kelvorn
