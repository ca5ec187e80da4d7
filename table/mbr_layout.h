// SPDX-License-Identifier: GPL-3.0-or-later
// The MBR layout of a plan: the partition layout (table/partition_layout.h)
// built from the partitions' sizes in cylinders and the disk geometry, the
// layout entry of each of them, and the check that a disk can hold them.
//
// One to four partitions are primary. Five to eight are three primary
// partitions and an extended partition (entry 3) with one logical partition per
// further slot; their entries come four per extended boot record: the logical
// partition at 4k, the link to the next EBR at 4k + 1.
#pragma once

#include <cstdint>
#include <string>

#include "base/failure.h"
#include "table/disk_geometry.h"
#include "table/partition_layout.h"

namespace kelvorn {


// Bytes per track (32-bit product) and per cylinder (64-bit product).
std::uint32_t bytes_per_track(const DiskGeometry& geometry);
std::uint64_t bytes_per_cylinder(const DiskGeometry& geometry);


// Entries the layout of `count` partitions holds: 4, or 4 x count - 8 above four.
std::uint32_t layout_entry_count(std::int32_t count);

// Builds the layout of `count` (1 to 8) partitions of `cylinders[k]` cylinders.
// It does not check the sizes: see check_layout_fits.
void build_layout(std::int32_t count, const std::uint8_t mbr_types[kMaxLayoutPartitions],
                  const std::int32_t cylinders[kMaxLayoutPartitions], const DiskGeometry& geometry,
                  PartitionLayout* layout);

// The layout entry of plan slot `slot` (0-based): 4 x slot - 8 for slots above
// 2 when count is above 4, otherwise the slot itself.
int slot_entry_index(int slot, std::int32_t count);

// The layout of `count` (1 to 8) partitions of `bytes[k]` (whole MiB) on 1 MiB
// boundaries, in the same entries as build_layout: the first partition from
// 1 MiB on, each logical partition 1 MiB after its EBR, which opens the room
// of its slot. The refusal when the sizes do not fit the disk or an MBR.
Outcome build_aligned_layout(std::int32_t count, const std::uint8_t mbr_types[kMaxLayoutPartitions],
                             const std::uint64_t bytes[kMaxLayoutPartitions], const DiskGeometryEx& geometry,
                             PartitionLayout* layout);

// Nothing when the disk can hold the plan's table: a count of 1 to 8, every
// used slot at least one cylinder, the slots together at most the disk's
// cylinders, and every sector number of the table within 32 bits. Otherwise
// the refusal, a text the user can read.
Outcome check_layout_fits(std::int32_t count, const std::int32_t cylinders[kMaxLayoutPartitions],
                          const DiskGeometry& geometry);

}  // namespace kelvorn
