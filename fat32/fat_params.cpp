// SPDX-License-Identifier: GPL-3.0-or-later
// Step 1 of a FAT32 format: the label, the volume id, the logical sector size,
// the geometry copied into the boot sector, and the cluster size the layout
// search starts from.
#include <cstdio>

#include "fat32/fat_formatter.h"

namespace kelvorn {

// Derives a format's starting values from the volume's size, the disk's geometry and a clock
// reading. fat_establish_params needs size_kib set beforehand and picks the sector size first,
// because clusters are counted in those sectors. The label is padded or cut to 11 characters plus
// a terminating zero.
void fat_format_label(const std::string& label, char out[12]) {
  std::snprintf(out, 12, "%-11.11s", label.c_str());
}

std::int32_t fat_logical_sector_size(std::uint32_t device_sector_size) {
  switch (device_sector_size) {
    case 1024:
    case 2048:
    case 4096:
      return static_cast<std::int32_t>(device_sector_size);
    default:
      return 512;
  }
}

std::uint8_t fat_starting_cluster_size(std::uint64_t size_kib, std::int32_t bytes_per_sector) {
  // Rounds up, so a volume just over 255 MiB counts as 256 and starts with 4096-byte clusters.
  const std::uint64_t size_mib = (size_kib + 1023) / 1024;
  std::uint32_t cluster_bytes = 16384;
  if (size_mib < 256) {
    cluster_bytes = 512;
  } else if (size_mib < 8192) {
    cluster_bytes = 4096;
  } else if (size_mib < 16384) {
    cluster_bytes = 8192;
  }
  const auto sector = static_cast<std::uint32_t>(bytes_per_sector);
  // At least one sector: 512-byte clusters on 4096-byte sectors give 1, not 0.
  return static_cast<std::uint8_t>(cluster_bytes > sector ? cluster_bytes / sector : 1);
}

void fat_establish_params(FatFormatter& fat, const DiskGeometry& geometry) {
  fat.bytes_per_sector = fat_logical_sector_size(geometry.BytesPerSector);
  fat.sectors_per_track = static_cast<std::uint16_t>(geometry.SectorsPerTrack);
  fat.heads = static_cast<std::uint16_t>(geometry.TracksPerCylinder);
  fat.media = 0xF8;
  fat.sectors_per_cluster = fat_starting_cluster_size(fat.size_kib, fat.bytes_per_sector);
}

std::uint32_t fat_volume_id(const ClockReading& now, std::uint64_t start_sector) {
  const auto whole = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.seconds) << 16);
  // Half a second becomes 32768, filling the 16 bits below the seconds.
  const auto fraction = static_cast<std::uint32_t>((std::uint64_t{now.nanoseconds} << 16) / 1000000000u);
  return whole + fraction + static_cast<std::uint32_t>(start_sector);
}

}  // namespace kelvorn
