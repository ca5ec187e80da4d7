// SPDX-License-Identifier: GPL-3.0-or-later
// Step 3 of a FAT32 format: the images go on the disk, inside the partition's
// view, in a fixed order. Only the system area and the root directory's
// cluster are written; the data area keeps its earlier contents. The boot
// sector and its backup go last of all, after the files: until then the
// reserved area is zeros, and a format that stopped half-way leaves no volume
// any reader takes. The zero
// tail of each FAT goes through the disk's zeroing request, or on a stick is read
// first and written only where it is not zero yet.
#include <algorithm>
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
  Outcome write_all(const void* buffer, std::size_t length) {
    KELVORN_TRY(view.write(buffer, length));
    done += length;
    if (progress) progress(done, total);
    return {};
  }

  Outcome write_at(std::uint64_t offset, const void* buffer, std::size_t length) {
    KELVORN_TRY(view.seek(offset));
    return write_all(buffer, length);
  }

  // A 512-byte record as the whole logical sector `number`, the rest of it zero.
  Outcome write_sector(std::uint64_t number, const void* record, std::size_t size) {
    std::vector<std::uint8_t> sector(fat.blank_sector);
    std::memcpy(sector.data(), record, size);
    return write_at(number * sector.size(), sector.data(), sector.size());
  }

  Outcome write_reserved_area() {
    KELVORN_TRY(view.seek(0));
    for (std::int32_t s = 0; s < fat.reserved_sectors; ++s) {
      KELVORN_TRY(write_all(fat.blank_sector.data(), fat.blank_sector.size()));
    }
    return write_sector(fat.info_sector, &fat.info_sector_image, sizeof fat.info_sector_image);
  }

  // The FAT's bytes up to the last entry set nonzero, in whole sectors (at
  // least one); the rest of the image is zero.
  std::size_t written_head() const {
    const std::size_t sector = fat.blank_sector.size();
    const std::size_t head = (fat.fat_image_used + sector - 1) / sector * sector;
    return std::min(std::max(head, sector), fat.fat_image.size());
  }

  // One FAT copy: its used head as a write, the zero tail through the disk's
  // own zeroing request (written from the image where the disk has none), or
  // on a stick read first and written where not zero (PartitionView::make_zeros).
  Outcome write_fat_copy(std::uint64_t offset, std::size_t head) {
    const FatImageBytes& image = fat.fat_image;
    KELVORN_TRY(write_at(offset, image.data(), head));
    const std::size_t tail = image.size() - head;
    if (tail == 0) return {};
    if (view.zeros_by_reading()) {
      KELVORN_TRY(view.make_zeros(offset + head, tail));
    } else if (!view.zero_range(offset + head, tail)) {
      return write_at(offset + head, image.data() + head, tail);
    }
    done += tail;
    if (progress) progress(done, total);
    return {};
  }

  // Both FAT copies back to back, then the root directory's cluster right after them.
  Outcome write_fats_and_root() {
    const auto sector = static_cast<std::uint64_t>(fat.bytes_per_sector);
    const std::size_t head = written_head();
    std::uint64_t offset = static_cast<std::uint64_t>(fat.reserved_sectors) * sector;
    for (std::int32_t copy = 0; copy < fat.fat_count; ++copy, offset += fat.fat_image.size()) {
      KELVORN_TRY(write_fat_copy(offset, head));
    }
    return write_at(offset, fat.root_dir.data(), fat.root_dir.size());
  }

  Outcome write_tables() {
    KELVORN_TRY(write_reserved_area());
    return write_fats_and_root();
  }
};

}  // namespace

Outcome fat_write_tables(FatFormatter& fat, PartitionView& view, const ProgressFn& progress) {
  const bool ready = fat.blank_sector.size() == static_cast<std::size_t>(fat.bytes_per_sector) &&
                     !fat.fat_image.empty() && !fat.root_dir.empty();
  FatWriter writer{fat, view, progress};
  writer.total = fat.blank_sector.size() * static_cast<std::uint64_t>(fat.reserved_sectors) +
                 fat.blank_sector.size() + fat.fat_image.size() * static_cast<std::uint64_t>(fat.fat_count) +
                 fat.root_dir.size();
  const Outcome written = ready ? writer.write_tables() : Outcome(system_failure({}));
  fat_release_buffers(fat);
  return written;
}

Outcome fat_write_boot_sectors(const FatFormatter& fat, PartitionView& view) {
  std::vector<std::uint8_t> sector(static_cast<std::size_t>(fat.bytes_per_sector), 0);
  std::memcpy(sector.data(), &fat.boot_sector, sizeof fat.boot_sector);
  for (const std::uint64_t number : {std::uint64_t{fat.backup_boot_sector}, std::uint64_t{0}}) {
    KELVORN_TRY(view.seek(number * sector.size()));
    KELVORN_TRY(view.write(sector.data(), sector.size()));
  }
  return {};
}

}  // namespace kelvorn
