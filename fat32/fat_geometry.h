// SPDX-License-Identifier: GPL-3.0-or-later
// The FAT32 geometry of one partition: sector size, cluster size, FAT size,
// cluster count and where the data area starts, computed from the partition's
// length and the disk's geometry before anything is written. A run computes
// it once, when it is prepared, and the write takes it as it is.
#pragma once

#include <cstdint>

#include "table/disk_geometry.h"
#include "fat32/fat_formatter.h"
#include "base/failure.h"

namespace kelvorn {

struct FatGeometry {
  std::uint64_t length = 0;  // the partition's bytes it was computed for
  std::int32_t bytes_per_sector = 512;
  std::uint16_t sectors_per_track = 0;  // copied into the boot sector only
  std::uint16_t heads = 0;              // copied into the boot sector only
  std::uint64_t size_kib = 0;           // length / 1024, rounded down
  std::uint8_t sectors_per_cluster = 0;
  std::uint64_t total_sectors = 0;
  std::uint32_t fat_sectors = 0;  // per FAT copy
  std::uint32_t cluster_count = 0;
  std::uint32_t data_start_sector = 0;  // where cluster 2 starts, in 512-byte units
};

// What the format says of a partition it cannot lay out.
constexpr const char* kFatNoLayout = "Format Error 2";

// The geometry of a FAT32 volume in a partition of `length` bytes on a disk of
// `geometry`, or the refusal: kFatNoLayout, with what does not fit as its
// reason. Pure: nothing is read or written.
Outcome fat_compute_geometry(std::uint64_t length, const DiskGeometry& geometry, FatGeometry* out);

// The formatter's parameters and layout as `geometry` gives them.
void fat_take_geometry(FatFormatter& fat, const FatGeometry& geometry);

// The cluster count the formatter would give a partition of `partition_bytes`
// on a disk with `device_sector_size`-byte sectors; 0 when it would refuse the
// partition altogether.
std::uint32_t fat_planned_cluster_count(std::uint64_t partition_bytes, std::uint32_t device_sector_size);

}  // namespace kelvorn
