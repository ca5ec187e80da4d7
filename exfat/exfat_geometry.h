// SPDX-License-Identifier: GPL-3.0-or-later
// The exFAT geometry of one partition: sector and cluster size, where the FAT
// and the cluster heap lie and how many clusters there are, computed from the
// partition's place on the disk before anything is written.
//
// The cluster size is the one Windows' format picks for the partition's size.
// The FAT and the cluster heap start on 1 MiB boundaries of the disk (the
// partition's own offset counted), so that no cluster straddles a flash page
// or erase block.
#pragma once

#include <cstdint>

#include "base/failure.h"

namespace kelvorn {

struct ExfatGeometry {
  std::uint64_t partition_offset = 0;  // bytes from the start of the disk
  std::uint64_t length = 0;            // the partition's bytes it was computed for
  std::uint8_t bytes_per_sector_shift = 9;
  std::uint8_t sectors_per_cluster_shift = 0;
  std::uint64_t volume_length = 0;  // sectors
  std::uint32_t fat_offset = 0;     // sectors from the volume's start
  std::uint32_t fat_length = 0;     // sectors
  std::uint32_t cluster_heap_offset = 0;
  std::uint32_t cluster_count = 0;

  std::uint32_t bytes_per_sector() const { return 1u << bytes_per_sector_shift; }
  std::uint32_t cluster_bytes() const { return 1u << (bytes_per_sector_shift + sectors_per_cluster_shift); }
  // The partition-relative byte where cluster `cluster` (2 and up) starts.
  std::uint64_t cluster_at(std::uint32_t cluster) const {
    return (std::uint64_t{cluster_heap_offset} << bytes_per_sector_shift) +
           (std::uint64_t{cluster - 2} << (bytes_per_sector_shift + sectors_per_cluster_shift));
  }
};

// What the format says of a partition it cannot lay out.
constexpr const char* kExfatNoLayout = "Format Error 2";

// The smallest partition given an exFAT volume.
constexpr std::uint64_t kExfatMinBytes = 7u << 20;

// The cluster size for a partition of `length` bytes: 4 KiB up to 256 MiB,
// 32 KiB up to 32 GiB, 128 KiB above.
std::uint32_t exfat_cluster_bytes(std::uint64_t length);

// The geometry of a volume in the partition at byte `partition_offset` of the
// disk, `length` bytes long, on a disk of `sector_size`-byte sectors, or the
// refusal: kExfatNoLayout with what does not fit as its reason. Pure.
Outcome exfat_compute_geometry(std::uint64_t partition_offset, std::uint64_t length, std::uint32_t sector_size,
                               ExfatGeometry* out);

}  // namespace kelvorn
