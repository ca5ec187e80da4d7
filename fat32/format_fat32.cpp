// SPDX-License-Identifier: GPL-3.0-or-later
// The FAT32 format of one partition: the clock, the label and the geometry go
// into the working record, the layout and images are computed, then written.
#include "fat32/format_fat32.h"

#include "fat32/fat_formatter.h"
#include "platform/clock.h"

namespace kelvorn {

const char* fat_format_partition(PartitionView& view, const DiskGeometry& geometry, const std::string& label,
                                 const ProgressFn& progress) {
  FatFormatter fat;
  fat.size_kib = view.length() / 1024;
  const ClockReading now = clock_read();
  fat.create_time = now.seconds;
  fat_format_label(label, fat.volume_label);
  fat_establish_params(fat, geometry);
  fat.volume_id = fat_volume_id(now, view.offset() / static_cast<std::uint64_t>(fat.bytes_per_sector));
  if (!fat_setup_tables(fat)) return "Format Error 2";
  if (!fat_write_tables(fat, view, progress)) return "Format Error 3";
  return nullptr;
}

const char* fat_check_partition(std::uint64_t length, const DiskGeometry& geometry, std::string* why) {
  FatFormatter fat;
  fat.size_kib = length / 1024;
  fat_establish_params(fat, geometry);
  if (fat_compute_layout(fat)) return nullptr;
  const std::uint64_t sectors = fat.size_kib * 1024 / fat.bytes_per_sector;
  *why = sectors > 0xFFFFFFFFu ? std::to_string(sectors) + " sectors of " + std::to_string(fat.bytes_per_sector) +
                                     " bytes, more than a FAT32 volume can count (4294967295)"
                               : "no FAT32 layout fits " + std::to_string(length) + " bytes";
  return "Format Error 2";
}

}  // namespace kelvorn
