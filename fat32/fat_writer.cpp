// Step 3 of a FAT32 format: the images go on the disk, inside the current
// partition window, in a fixed order. Only the system area and the root
// directory's cluster are written; the data area keeps its earlier contents.
#include "fat32/fat_formatter.h"
#include "job/disk.h"

namespace kelvorn {

namespace {

// A write that fails or moves fewer bytes than asked ends the format.
bool write_all(DiskDevice& handle, const void* buffer, std::size_t length) {
  std::size_t moved = 0;
  return handle.write(buffer, length, &moved) && moved == length;
}

bool write_at(DiskDevice& handle, std::uint64_t offset, const void* buffer, std::size_t length) {
  return partition_seek(handle, offset) && write_all(handle, buffer, length);
}

bool write_reserved_area(FatFormatter& fat, DiskDevice& handle) {
  if (!partition_seek(handle, 0)) return false;
  for (std::int32_t s = 0; s < fat.reserved_sectors; ++s) {
    if (!write_all(handle, fat.blank_sector.data(), fat.blank_sector.size())) return false;
  }
  const auto sector = static_cast<std::uint64_t>(fat.bytes_per_sector);
  return write_at(handle, 0, &fat.boot_sector, sizeof fat.boot_sector) &&
         write_at(handle, fat.info_sector * sector, &fat.info_sector_image, sizeof fat.info_sector_image) &&
         write_at(handle, fat.backup_boot_sector * sector, &fat.boot_sector, sizeof fat.boot_sector);
}

// Both FAT copies back to back, then the root directory's cluster right after them.
bool write_fats_and_root(FatFormatter& fat, DiskDevice& handle) {
  const auto sector = static_cast<std::uint64_t>(fat.bytes_per_sector);
  if (!partition_seek(handle, static_cast<std::uint64_t>(fat.reserved_sectors) * sector)) return false;
  for (std::int32_t copy = 0; copy < fat.fat_count; ++copy) {
    if (!write_all(handle, fat.fat_image.data(), fat.fat_image.size())) return false;
  }
  return write_all(handle, fat.root_dir.data(), fat.root_dir.size());
}

}  // namespace

bool fat_write_tables(FatFormatter& fat, DiskDevice& handle) {
  const bool ready = fat.blank_sector.size() == static_cast<std::size_t>(fat.bytes_per_sector) &&
                     !fat.fat_image.empty() && !fat.root_dir.empty();
  const bool ok = ready && write_reserved_area(fat, handle) && write_fats_and_root(fat, handle);
  fat_release_buffers(fat);
  return ok;
}

}  // namespace kelvorn
