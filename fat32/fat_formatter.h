// SPDX-License-Identifier: GPL-3.0-or-later
// The FAT32 formatter's working record for one partition, and the three steps
// that fill and write it:
//   1. fat_establish_params: fixed values, geometry, starting cluster size;
//   2. fat_setup_tables: the layout (FAT size, cluster count, final cluster
//      size) and, in memory, every structure the writer puts on the disk;
//   3. fat_write_tables: writes those images inside the partition's view and
//      releases them; fat_write_boot_sectors, after the files, the boot sectors.
// Steps 1 and 2 are pure: only the writer touches the disk. A format entry
// computes the layout once beforehand (fat_compute_geometry), then takes it
// (fat_take_geometry) and only builds the images (fat_build_images).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fat32/fat_image_buffer.h"
#include "fat32/fat_records.h"
#include "table/disk_geometry.h"
#include "disk/partition_view.h"
#include "base/clock.h"

namespace kelvorn {

struct FatFormatter {
  // Fixed for every partition.
  // The logical sector: the disk's own sector size (512 unless set from the
  // geometry), so that the volume mounts where the disk has 4096-byte sectors.
  // Reserved sectors, FATs and clusters are counted in these sectors.
  std::int32_t bytes_per_sector = 512;
  std::int32_t fat_count = 2;
  std::int32_t reserved_sectors = 32;
  std::uint16_t info_sector = 1;
  std::uint16_t backup_boot_sector = 6;
  std::uint8_t media = 0xF8;
  std::uint32_t hidden_sectors = 0;
  std::uint32_t root_cluster = 2;

  // Per partition: the geometry by fat_establish_params or fat_take_geometry, the rest by the format entry.
  std::uint64_t size_kib = 0;  // partition length / 1024, rounded down
  std::uint16_t sectors_per_track = 0;
  std::uint16_t heads = 0;
  std::uint8_t sectors_per_cluster = 0;  // starting value; fat_compute_layout may double it
  Clock clock;                           // the run's: the times and their local-time conversion
  std::int64_t create_time = 0;          // seconds since 1970-01-01 00:00 UTC
  std::uint32_t volume_id = 0;
  char volume_label[12] = {};  // 11 characters and a NUL

  // Layout, set by fat_compute_layout (or fat_take_geometry).
  std::uint64_t total_sectors = 0;
  std::uint32_t fat_sectors = 0;  // per FAT copy
  std::uint32_t cluster_count = 0;
  std::uint32_t data_start_sector = 0;  // where cluster 2 starts, in 512-byte units

  // Images, built by fat_build_images and released by fat_write_tables.
  FatBootSector boot_sector{};
  FatFsInfo info_sector_image{};
  FatImageBytes fat_image;                 // fat_sectors x bytes_per_sector
  std::size_t fat_image_used = 0;          // bytes up to the end of the last entry set nonzero
  std::vector<std::uint8_t> root_dir;      // one cluster
  std::vector<std::uint8_t> blank_sector;  // bytes_per_sector zeros
};

// Formats a plan label as "%-11.11s": cut after 11 characters or padded with
// spaces to 11, then a NUL. Characters and letter case pass unchanged.
void fat_format_label(const std::string& label, char out[12]);

// The fewest clusters a FAT32 volume may have: with fewer, systems that tell the
// FAT type by the cluster count take the volume for FAT16.
constexpr std::uint32_t kFat32MinClusters = 65525;

// The logical sector size for a disk whose sectors have `device_sector_size`
// bytes: the same when FAT can describe it (512, 1024, 2048 or 4096), else 512.
std::int32_t fat_logical_sector_size(std::uint32_t device_sector_size);

// Starting sectors per cluster for a partition of `size_kib` KiB: a cluster of
// 512 bytes, 4, 8 or 16 KiB by its size in MiB rounded up (below 256, 8192,
// 16384, or above), in sectors of `bytes_per_sector`, at least one sector.
std::uint8_t fat_starting_cluster_size(std::uint64_t size_kib, std::int32_t bytes_per_sector = 512);

// Sets the logical sector size, sectors per track, heads, the media byte and
// the starting cluster size (size_kib must be set first).
void fat_establish_params(FatFormatter& fat, const DiskGeometry& geometry);

// The volume id of a volume formatted at `now` in the partition that starts at
// disk sector `start_sector`: the time in 1/65536 seconds (32 bits) plus the
// start sector. Partitions formatted one after another on a disk, each further
// along it, get ids that grow with each one, so one run never repeats an id,
// and with a fixed clock the ids depend on the partitions' places alone.
std::uint32_t fat_volume_id(const ClockReading& now, std::uint64_t start_sector);

// The layout of fat_setup_tables without the images: total_sectors,
// fat_sectors, cluster_count, data_start_sector and the final
// sectors_per_cluster. False when no cluster size gives a usable cluster count,
// when less than 32 KiB would remain after the start of the data area, or when
// the volume has more sectors than the boot sector's 32-bit field can hold.
bool fat_compute_layout(FatFormatter& fat);

// FAT time and date of a moment in the clock's local time. Moments outside the years FAT
// can hold (1980 to 2107), or that cannot be converted, are clamped to the
// nearest moment it can hold.
void fat_timestamp(const Clock& clock, std::int64_t seconds, std::uint16_t* time, std::uint16_t* date);

// Computes the layout and builds the boot sector, FAT image, root directory
// cluster, FSInfo sector and blank sector. On failure the record owns no buffer.
bool fat_setup_tables(FatFormatter& fat);

// Builds the images of a record whose layout is set (by fat_compute_layout or
// fat_take_geometry). False, owning no buffer, when memory runs out.
bool fat_build_images(FatFormatter& fat);

// Stores value AND 0x0FFFFFFF as FAT entry `cluster`, least significant byte first.
void fat_set_entry(FatFormatter& fat, std::uint32_t cluster, std::uint32_t value);

// Writes the images into the partition's view in a fixed order: sectors 0 to
// 31 zero, FSInfo, both FATs and the root directory cluster; the boot sectors
// are left to fat_write_boot_sectors. Fails, with the reason of the request
// that failed, unless every write moved every byte. Releases the buffers in
// every case. `progress`, when set, hears the bytes written so far of all the
// bytes to write after each write.
Outcome fat_write_tables(FatFormatter& fat, PartitionView& view, const ProgressFn& progress = {});

// The boot sector's backup, then the boot sector itself: the last writes of a
// format, once everything else of the volume is on the disk. Fails, with the
// reason of the request that failed, unless both moved every byte.
Outcome fat_write_boot_sectors(const FatFormatter& fat, PartitionView& view);

// Releases the FAT image, root directory and blank sector.
void fat_release_buffers(FatFormatter& fat);

}  // namespace kelvorn
