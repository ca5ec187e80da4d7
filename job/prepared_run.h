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

#include "disk/disk.h"
#include "disk/plan.h"
#include "base/failure.h"
#include "content/source_tree.h"
#include "fs/file_system.h"
#include "table/table_driver.h"

namespace kelvorn {

// The sizes and type codes of one run, slot by slot.
struct RunSizes {
  std::uint8_t mbr_types[kMaxPartitions] = {};
  std::int32_t cylinders[kMaxPartitions] = {};
  // The sizes given in bytes (0: none given). When any was, a table on 1 MiB
  // boundaries takes them rounded down to whole MiB, and the last partition,
  // when its size was left out, the rest; otherwise its cylinders in whole MiB.
  std::uint64_t bytes[kMaxPartitions] = {};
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
  // The file system's geometry, as its kind computed it for this partition.
  std::shared_ptr<const PreparedGeometry> geometry;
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

// What the table of `kind` is asked to hold for the plan with the settled
// sizes: on cylinders as they are, or (a GPT, an aligned MBR) on 1 MiB
// boundaries with each slot's cylinders in whole MiB, or the sizes given.
TablePlan table_plan_of(const PartitionPlan& plan, TableKind kind, const RunSizes& sizes, const DiskGeometry& geometry);

// The table a run on the disk of `geometry` writes: the plan's, or a GPT where
// an MBR cannot address the disk; refused where the plan asked for an MBR
// there (`table_asked`).
Outcome run_table_kind(const PartitionPlan& plan, const DiskGeometryEx& geometry, TableKind* kind);

// Where the table lies on 1 MiB boundaries (a GPT, an MBR aligned to 1 MiB),
// each slot's size in whole MiB as a run without entered sizes lays it out,
// the last one taking the rest of the room the table has for the plan's
// partitions: what a sizes dialog in MB starts from. False for a table on
// cylinders, or when the plan does not fit the disk.
bool mebibyte_sizes(const PartitionPlan& plan, TableKind kind, const RunSizes& sizes,
                    const DiskGeometryEx& geometry, std::int64_t mebibytes[kMaxPartitions]);

// Lays the plan out on the disk `geometry` describes with the settled sizes,
// computes each partition's file-system geometry and checks it all
// (run_table_kind, the table driver's fit, check_before_write,
// check_plan_content). Reads the
// slots' folders into the plan when they are not read yet.
Preparation prepare(PartitionPlan& plan, const RunSizes& sizes, const DiskGeometryEx& geometry, int drive_number);

}  // namespace kelvorn
