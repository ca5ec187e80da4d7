// SPDX-License-Identifier: GPL-3.0-or-later
// A kind of partition table (MBR now) behind one interface: what the format
// job asks of a table, in the neutral shape of a partition layout
// (table/partition_layout.h). A driver computes the layout of a plan on a
// disk, turns a layout into the sectors that hold it, reads a disk's table
// back, and clears what a table of another kind left behind. How the table
// reaches the disk is a table writer's (table/table_writer.h).
#pragma once

#include <cstdint>
#include <vector>

#include "base/disk_device.h"
#include "base/failure.h"
#include "table/disk_geometry.h"
#include "table/partition_layout.h"

namespace kelvorn {

// What a table needs to know of the disk it is written to or read from.
struct TableDisk {
  std::uint32_t sector_size = 512;
  std::uint64_t disk_sectors = 0;
  std::uint64_t bytes_per_track = 0;  // sectors per track x sector size: the gap before a logical partition
};

// The partitions a table is asked to hold, in the plan's order: each one's
// size in cylinders and the type code of its file system in the table.
struct TablePlan {
  std::int32_t count = 0;
  std::int32_t cylinders[kMaxLayoutPartitions] = {};
  std::uint8_t mbr_types[kMaxLayoutPartitions] = {};
};

// One whole sector of a table, as it is to be written.
struct TableSector {
  std::uint64_t sector = 0;
  std::vector<std::uint8_t> bytes;
};

// A partition a layout holds, numbered as the systems number it (MBR: the
// primary entries 1 to 4, the logical partitions from 5 in chain order);
// containers (an extended partition, its links) are not partitions.
struct TablePartition {
  int number = 0;
  std::uint64_t offset = 0;  // bytes
  std::uint64_t length = 0;  // bytes
  std::uint8_t type = 0;     // the type code in the table
};

class TableDriver {
 public:
  virtual ~TableDriver() = default;

  // Nothing when the disk can hold the plan's table; otherwise the refusal, a
  // text the user can read. Pure.
  virtual Outcome check_fits(const TablePlan& plan, const DiskGeometry& geometry) const = 0;
  // The layout of the plan on the disk, for a plan check_fits let pass. Pure.
  virtual PartitionLayout layout(const TablePlan& plan, const DiskGeometry& geometry) const = 0;
  // The entry of the layout that holds the plan's partition `slot` (0-based).
  virtual int entry_of_slot(int slot, std::int32_t count) const = 0;

  // The sectors that hold `layout` under `signature`, in the order they are
  // to be written; what else their sectors hold on the disk now (boot code)
  // is read from `device` and kept. Fails, with nothing read, for a layout
  // this kind of table cannot hold.
  virtual Result<std::vector<TableSector>> sectors(DiskDevice& device, const TableDisk& disk,
                                                   const PartitionLayout& layout,
                                                   std::uint32_t signature) const = 0;
  // The sectors of a table with `signature` and no partitions.
  virtual Result<std::vector<TableSector>> empty_sectors(DiskDevice& device, const TableDisk& disk,
                                                         std::uint32_t signature) const = 0;

  // The disk's table as a layout; has_table is false when the disk holds no
  // table of this kind.
  virtual Result<PartitionLayout> read(DiskDevice& device, const TableDisk& disk) const = 0;
  // The partitions of a layout this driver made or read.
  virtual std::vector<TablePartition> partitions(const PartitionLayout& layout) const = 0;

  // Clears what a table of another kind left that readers would prefer to
  // this one; no other sector is written.
  virtual Outcome wipe_foreign(DiskDevice& device, const TableDisk& disk) const = 0;
};

// The MBR with its chain of EBRs.
const TableDriver& mbr_table();

}  // namespace kelvorn
