// SPDX-License-Identifier: GPL-3.0-or-later
// A Format run computed before anything is written: the sizes the user settled
// turned into the partition table and, slot by slot, the partition each
// formatter gets (its place on the disk, type, label, folder, and the file
// system's geometry, computed once here and written as it is). Everything the
// plan and the disk can refuse is refused here, so that the run itself asks
// nothing and only writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "disk/disk.h"
#include "disk/plan.h"
#include "exfat/exfat_geometry.h"
#include "ext2/ext2_geometry.h"
#include "fat32/fat_geometry.h"
#include "base/failure.h"
#include "content/source_tree.h"

namespace kelvorn {

// The sizes and type codes of one run, slot by slot.
struct RunSizes {
  std::uint8_t mbr_types[kMaxPartitions] = {};
  std::int32_t cylinders[kMaxPartitions] = {};
};

// Every used slot gets the equal split of the disk's cylinders; the others
// type code 0 and no size.
RunSizes equal_sizes(const PartitionPlan& plan, const DiskGeometry& geometry);

// One partition of the run, as its formatter gets it.
struct PreparedPartition {
  int slot = 0;
  int entry_index = 0;  // its entry in the table's layout
  std::uint64_t first_sector = 0;
  std::uint64_t sector_count = 0;
  std::uint8_t mbr_type = 0;
  PartitionType filesystem = kTypeFat32;
  std::string label;
  std::shared_ptr<const SourceTree> content;  // the folder's files, or null
  // The file system's geometry: FatGeometry for a FAT32 slot, Ext2Geometry
  // for an ext2 one, ExfatGeometry for an exFAT one.
  std::variant<FatGeometry, Ext2Geometry, ExfatGeometry> geometry;
};

struct PreparedRun {
  int drive_number = -1;
  DiskGeometryEx geometry{};
  int count = 0;
  PreparedPartition partitions[kMaxPartitions];
  PartitionLayout table{};  // the table to write; each disk gets a signature of its own

  // The byte range of a partition on the disk.
  PartitionWindow window(const PreparedPartition& partition) const;
};

// prepare's answer: a refusal, or the run.
struct Preparation {
  Outcome refusal;
  std::unique_ptr<PreparedRun> run;
};

// Lays the plan out on the disk `geometry` describes with the settled sizes,
// computes each partition's file-system geometry and checks it all
// (check_layout_fits, check_before_write, check_plan_content). Reads the
// slots' folders into the plan when they are not read yet.
Preparation prepare(PartitionPlan& plan, const RunSizes& sizes, const DiskGeometryEx& geometry, int drive_number);

}  // namespace kelvorn
