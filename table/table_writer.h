// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways a partition table reaches a disk. A disk that takes its table
// through requests of the system's own (a Windows physical disk) has a writer
// of its own (table/raw_disk_table.h), which sends the layout as it is; every
// other disk has its table written as sectors, which a table driver makes of
// the layout (SectorTableWriter).
#pragma once

#include <cstdint>
#include <functional>

#include <vector>

#include "base/disk_device.h"
#include "base/failure.h"
#include "table/partition_layout.h"
#include "table/table_driver.h"

namespace kelvorn {

class TableWriter {
 public:
  virtual ~TableWriter() = default;
  // A fresh table of `kind` with `ids` and no partitions. False when there was
  // nothing to write first (a kind whose whole table is written at once).
  virtual Result<bool> create_disk(TableKind kind, const TableIds& ids) = 0;
  // The layout as the disk's table (of the layout's kind), with `ids`. Fails,
  // with nothing written, when the layout is not one its kind can hold.
  virtual Outcome set_layout(const PartitionLayout& layout, const TableIds& ids) = 0;
};

// Writes only the table sectors the driver of the table's kind makes of a
// layout, each run of them once and in one request, in the driver's order.
// Before it writes them, `before_writing` lets go of what the system holds of
// the disk (its volumes); the write fails with its failure. create_disk has
// the driver clear a table of another kind first.
class SectorTableWriter : public TableWriter {
 public:
  SectorTableWriter(DiskDevice& device, const TableDisk& disk, std::function<Outcome()> before_writing)
      : device_(device), disk_(disk), before_writing_(std::move(before_writing)) {}
  Result<bool> create_disk(TableKind kind, const TableIds& ids) override;
  Outcome set_layout(const PartitionLayout& layout, const TableIds& ids) override;

 private:
  Outcome write(const std::vector<TableSector>& sectors);

  DiskDevice& device_;
  TableDisk disk_;
  std::function<Outcome()> before_writing_;
};

}  // namespace kelvorn
