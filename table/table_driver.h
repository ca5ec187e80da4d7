// SPDX-License-Identifier: GPL-3.0-or-later
// A kind of partition table (the MBR, the GPT) behind one interface: what the format
// job asks of a table, in the neutral shape of a partition layout
// (table/partition_layout.h). A driver computes the layout of a plan on a
// disk, turns a layout into the sectors that hold it, reads a disk's table
// back, and clears what a table of another kind left behind. How the table
// reaches the disk is a table writer's (table/table_writer.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/disk_device.h"
#include "base/failure.h"
#include "base/uuid.h"
#include "table/disk_geometry.h"
#include "table/guid.h"
#include "table/partition_layout.h"

namespace kelvorn {

// What a table needs to know of the disk it is written to or read from.
struct TableDisk {
  std::uint32_t sector_size = 512;
  std::uint64_t disk_sectors = 0;
  std::uint64_t bytes_per_track = 0;  // sectors per track x sector size: the gap before a logical partition
};

// The partitions a table is asked to hold, in the plan's order: the kind of
// table, each partition's size, the type of its file system in either kind of
// table, and its name (a GPT keeps it; an MBR has no room for one).
struct TablePlan {
  TableKind kind = TableKind::Mbr;
  // An MBR on 1 MiB boundaries instead of cylinders (a GPT always is).
  bool aligned = false;
  std::int32_t count = 0;
  // The sizes in cylinders, for an MBR on cylinders.
  std::int32_t cylinders[kMaxLayoutPartitions] = {};
  // The sizes in whole MiB, for a table on 1 MiB boundaries; the last may be
  // kRestOfDisk (table/gpt_layout.h).
  std::uint64_t bytes[kMaxLayoutPartitions] = {};
  std::uint8_t mbr_types[kMaxLayoutPartitions] = {};
  Guid gpt_types[kMaxLayoutPartitions] = {};
  std::string names[kMaxLayoutPartitions];
};

// What tells one disk's table from every other's: the MBR's disk signature,
// the GPT's disk GUID and the GUID of each of its partitions.
struct TableIds {
  std::uint32_t signature = 0;
  Guid disk{};
  Guid partitions[kMaxLayoutPartitions] = {};
};

// Whole sectors of a table from `sector` on, as they are to be written in one request.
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
  std::uint8_t type = 0;     // the MBR type code (0xEE for every partition of a GPT)
  std::string type_name;     // a GPT's name of the partition's type; empty for an MBR's
};

class TableDriver {
 public:
  virtual ~TableDriver() = default;

  virtual TableKind kind() const = 0;

  // The layout of the plan on the disk, or the refusal when the disk cannot
  // hold it, a text the user can read. Pure.
  virtual Result<PartitionLayout> lay_out(const TablePlan& plan, const DiskGeometryEx& geometry) const = 0;
  // Nothing when the disk can hold the plan's table; otherwise the refusal.
  Outcome check_fits(const TablePlan& plan, const DiskGeometryEx& geometry) const {
    return lay_out(plan, geometry).outcome();
  }
  // The entry of the layout that holds the plan's partition `slot` (0-based).
  virtual int entry_of_slot(int slot, std::int32_t count) const = 0;

  // The ids of the table of `layout` on the disk `identity` names (see
  // DiskDevice::identity), from `uuids`: only those this kind keeps.
  virtual TableIds ids(const PartitionLayout& layout, const UuidSource& uuids, const std::string& identity) const = 0;

  // The sectors that hold `layout` under `ids`, in the order they are to be
  // written; what else their sectors hold on the disk now (boot code) is read
  // from `device` and kept. Fails, with nothing read, for a layout this kind
  // of table cannot hold.
  virtual Result<std::vector<TableSector>> sectors(DiskDevice& device, const TableDisk& disk,
                                                   const PartitionLayout& layout, const TableIds& ids) const = 0;
  // The sectors of a table with `ids` and no partitions, written before the
  // layout's own; none for a kind whose whole table is written at once.
  virtual Result<std::vector<TableSector>> empty_sectors(DiskDevice& device, const TableDisk& disk,
                                                         const TableIds& ids) const = 0;
  // The sectors from 0 on that hold the table's own records (the MBR: 1; the
  // GPT: the protective MBR and the primary header).
  virtual std::uint32_t head_sectors() const = 0;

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
// The GUID partition table.
const TableDriver& gpt_table();
// The driver of a kind of table.
const TableDriver& table_driver(TableKind kind);

// The table a disk holds, read by the driver of its kind: the GPT behind a
// protective MBR, else the MBR (has_table false when there is none).
Result<PartitionLayout> read_disk_table(DiskDevice& device, const TableDisk& disk);

}  // namespace kelvorn
