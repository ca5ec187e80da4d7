// SPDX-License-Identifier: GPL-3.0-or-later
// The FAT32 format of one partition: the clock, the label and the geometry go
// into the working record, the layout and images are computed, then written.
#include "fat32/format_fat32.h"

#include "fat32/fat_content.h"
#include "fat32/fat_formatter.h"

namespace kelvorn {

namespace {

// The clock, the label and the geometry in the record; the layout and images built.
bool prepare(FatFormatter& fat, const PartitionView& view, const DiskGeometry& geometry, const std::string& label) {
  fat.size_kib = view.length() / 1024;
  fat.clock = view.seams().clock;
  const ClockReading now = fat.clock.read();
  fat.create_time = now.seconds;
  fat_format_label(label, fat.volume_label);
  fat_establish_params(fat, geometry);
  fat.volume_id = fat_volume_id(now, view.offset() / static_cast<std::uint64_t>(fat.bytes_per_sector));
  return fat_setup_tables(fat);
}

}  // namespace

const char* fat_format_partition(PartitionView& view, const DiskGeometry& geometry, const std::string& label,
                                 const ProgressFn& progress) {
  FatFormatter fat;
  if (!prepare(fat, view, geometry, label)) return "Format Error 2";
  if (!fat_write_tables(fat, view, progress)) return "Format Error 3";
  return nullptr;
}

std::string fat_format_partition_with_files(PartitionView& view, const DiskGeometry& geometry,
                                            const std::string& label, const SourceTree& tree,
                                            const ProgressFn& progress) {
  FatFormatter fat;
  if (!prepare(fat, view, geometry, label)) return "Format Error 2";
  FatContent content;
  if (!fat_place_content(fat, tree, &content)) {
    fat_release_buffers(fat);
    return "Files don't fit";
  }
  // Progress runs over the tables and the files together.
  std::uint64_t tables_total = 0;
  const auto tables_progress = [&](std::uint64_t done, std::uint64_t total) {
    tables_total = total;
    if (progress) progress(done, total + content.write_bytes);
  };
  // The writer releases the images; writing the folders below the root needs the layout alone.
  FatFormatter placed;
  placed.data_start_sector = fat.data_start_sector;
  placed.clock = fat.clock;
  if (!fat_write_tables(fat, view, tables_progress)) return "Format Error 3";
  std::string message;
  if (!fat_write_content(placed, content, view, progress, tables_total, tables_total + content.write_bytes,
                         &message)) {
    return message;
  }
  return {};
}

bool fat_measure_content(std::uint64_t length, const DiskGeometry& geometry, const SourceTree& tree,
                         std::uint64_t* needed_bytes, std::uint64_t* room_bytes) {
  FatFormatter fat;
  fat.size_kib = length / 1024;
  fat_establish_params(fat, geometry);
  if (!fat_compute_layout(fat)) return false;
  const std::uint32_t cluster_bytes =
      static_cast<std::uint32_t>(fat.sectors_per_cluster) * static_cast<std::uint32_t>(fat.bytes_per_sector);
  *needed_bytes = fat_content_clusters(tree, cluster_bytes) * cluster_bytes;
  *room_bytes = std::uint64_t{fat.cluster_count} * cluster_bytes;
  return true;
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
