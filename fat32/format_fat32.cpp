// SPDX-License-Identifier: GPL-3.0-or-later
// The FAT32 format of one partition: the geometry, the clock and the label go
// into the working record, the images are built, then written.
#include "fat32/format_fat32.h"

#include "fat32/fat_content.h"
#include "fat32/fat_formatter.h"

namespace kelvorn {

namespace {

constexpr const char* kWriteFailed = "Format Error 3";

// The geometry, the clock and the label in the record; the images built. The
// geometry must be the one computed for this partition's length.
bool prepare(FatFormatter& fat, const PartitionView& view, const FatGeometry& geometry, const std::string& label) {
  if (geometry.length != view.length() || geometry.fat_sectors == 0) return false;
  fat_take_geometry(fat, geometry);
  fat.clock = view.seams().clock;
  const ClockReading now = fat.clock.read();
  fat.create_time = now.seconds;
  fat_format_label(label, fat.volume_label);
  fat.volume_id = fat_volume_id(now, view.offset() / static_cast<std::uint64_t>(fat.bytes_per_sector));
  return fat_build_images(fat);
}

}  // namespace

Outcome fat_format_partition(PartitionView& view, const FatGeometry& geometry, const std::string& label,
                             const ProgressFn& progress) {
  FatFormatter fat;
  if (!prepare(fat, view, geometry, label)) return Failure(kFatNoLayout);
  if (Outcome failed = fat_write_tables(fat, view, progress)) return request_failure(failed, kWriteFailed);
  if (Outcome failed = fat_write_boot_sectors(fat, view)) return request_failure(failed, kWriteFailed);
  return {};
}

Outcome fat_format_partition_with_files(PartitionView& view, const FatGeometry& geometry, const std::string& label,
                                        const SourceTree& tree, const ProgressFn& progress) {
  FatFormatter fat;
  if (!prepare(fat, view, geometry, label)) return Failure(kFatNoLayout);
  FatContent content;
  if (!fat_place_content(fat, tree, &content)) {
    fat_release_buffers(fat);
    return Failure("Files don't fit");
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
  if (Outcome failed = fat_write_tables(fat, view, tables_progress)) return request_failure(failed, kWriteFailed);
  if (Outcome failed = fat_write_content(placed, content, view, progress, tables_total,
                                         tables_total + content.write_bytes)) {
    return failed;
  }
  // The volume becomes one only now that its files are all in it.
  if (Outcome failed = fat_write_boot_sectors(fat, view)) return request_failure(failed, kWriteFailed);
  return {};
}

FatContentRoom fat_content_room(const FatGeometry& geometry, const SourceTree& tree) {
  const std::uint32_t cluster_bytes =
      static_cast<std::uint32_t>(geometry.sectors_per_cluster) * static_cast<std::uint32_t>(geometry.bytes_per_sector);
  return {fat_content_clusters(tree, cluster_bytes) * cluster_bytes, std::uint64_t{geometry.cluster_count} * cluster_bytes};
}

}  // namespace kelvorn
