// SPDX-License-Identifier: GPL-3.0-or-later
// Step 3 of a FAT32 format: the images go on the disk, inside the partition's
// view, in a fixed order. Only the system area and the root directory's
// cluster are written; the data area keeps its earlier contents.
#include <cstring>
#include <vector>

#include "fat32/fat_formatter.h"

namespace kelvorn {

namespace {

// The writes of one format, counted for progress.
struct FatWriter {
  FatFormatter& fat;
  PartitionView& view;
  const ProgressFn& progress;
  std::uint64_t done = 0;
  std::uint64_t total = 0;

  // A write that fails or moves fewer bytes than asked ends the format.
  bool write_all(const void* buffer, std::size_t length) {
    std::size_t moved = 0;
    if (!view.write(buffer, length, &moved) || moved != length) return false;
    done += length;
    if (progress) progress(done, total);
    return true;
  }

  bool write_at(std::uint64_t offset, const void* buffer, std::size_t length) {
    return partition_seek(view, offset) && write_all(buffer, length);
  }

  // A 512-byte record as the whole logical sector `number`, the rest of it zero.
  bool write_sector(std::uint64_t number, const void* record, std::size_t size) {
    std::vector<std::uint8_t> sector(fat.blank_sector);
    std::memcpy(sector.data(), record, size);
    return write_at(number * sector.size(), sector.data(), sector.size());
  }

  bool write_reserved_area() {
    if (!partition_seek(view, 0)) return false;
    for (std::int32_t s = 0; s < fat.reserved_sectors; ++s) {
      if (!write_all(fat.blank_sector.data(), fat.blank_sector.size())) return false;
    }
    return write_sector(0, &fat.boot_sector, sizeof fat.boot_sector) &&
           write_sector(fat.info_sector, &fat.info_sector_image, sizeof fat.info_sector_image) &&
           write_sector(fat.backup_boot_sector, &fat.boot_sector, sizeof fat.boot_sector);
  }

  // Both FAT copies back to back, then the root directory's cluster right after them.
  bool write_fats_and_root() {
    const auto sector = static_cast<std::uint64_t>(fat.bytes_per_sector);
    if (!partition_seek(view, static_cast<std::uint64_t>(fat.reserved_sectors) * sector)) return false;
    for (std::int32_t copy = 0; copy < fat.fat_count; ++copy) {
      if (!write_all(fat.fat_image.data(), fat.fat_image.size())) return false;
    }
    return write_all(fat.root_dir.data(), fat.root_dir.size());
  }
};

}  // namespace

bool fat_write_tables(FatFormatter& fat, PartitionView& view, const ProgressFn& progress) {
  const bool ready = fat.blank_sector.size() == static_cast<std::size_t>(fat.bytes_per_sector) &&
                     !fat.fat_image.empty() && !fat.root_dir.empty();
  FatWriter writer{fat, view, progress};
  writer.total = fat.blank_sector.size() * static_cast<std::uint64_t>(fat.reserved_sectors) +
                 3 * fat.blank_sector.size() + fat.fat_image.size() * static_cast<std::uint64_t>(fat.fat_count) +
                 fat.root_dir.size();
  const bool ok = ready && writer.write_reserved_area() && writer.write_fats_and_root();
  fat_release_buffers(fat);
  return ok;
}

}  // namespace kelvorn
