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
#include "table/gpt_writer.h"
#include "table/partition_layout.h"
#include "table/table_driver.h"

namespace kelvorn {

class TableWriter {
 public:
  virtual ~TableWriter() = default;
  // A fresh MBR table with this signature and no partitions.
  virtual Outcome create_disk(std::uint32_t signature) = 0;
  // The layout as the disk's table, with this signature. Fails, with nothing
  // written, when the layout is not one an MBR table can hold.
  virtual Outcome set_layout(const PartitionLayout& layout, std::uint32_t signature) = 0;
  // A fresh GPT disk with this GUID and no partitions; fails where the disk
  // takes MBR tables only (the default).
  virtual Outcome create_gpt_disk(const Guid& disk_guid) {
    (void)disk_guid;
    return system_failure("the disk takes MBR partition tables only");
  }
  // The partitions as the disk's GPT (laid out on `geometry`).
  virtual Outcome set_gpt_layout(const GptGeometry& geometry, const Guid& disk_guid,
                                 const std::vector<GptPartition>& partitions) {
    (void)geometry, (void)disk_guid, (void)partitions;
    return system_failure("the disk takes MBR partition tables only");
  }
};

// Writes only the table sectors the driver makes of a layout, each once, in
// the driver's order. Before it writes them, `before_writing` lets go of what
// the system holds of the disk (its volumes); the write fails with its
// failure. create_disk has the driver clear a foreign table first.
class SectorTableWriter : public TableWriter {
 public:
  SectorTableWriter(DiskDevice& device, const TableDriver& driver, const TableDisk& disk,
                    std::function<Outcome()> before_writing)
      : device_(device), driver_(driver), disk_(disk), before_writing_(std::move(before_writing)) {}
  Outcome create_disk(std::uint32_t signature) override;
  Outcome set_layout(const PartitionLayout& layout, std::uint32_t signature) override;

 private:
  Outcome write(const std::vector<TableSector>& sectors);

  DiskDevice& device_;
  const TableDriver& driver_;
  TableDisk disk_;
  std::function<Outcome()> before_writing_;
};

}  // namespace kelvorn
