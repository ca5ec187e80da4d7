// SPDX-License-Identifier: GPL-3.0-or-later
// The MBR table driver: the layout of table/mbr_layout.h, written as sector 0
// (which keeps its boot code) and one EBR sector in front of every logical
// partition, read back from sector 0 and the EBR chain, and the headers of an
// old GPT zeroed when the MBR replaces one.
#pragma once

#include "table/table_driver.h"

namespace kelvorn {

// The layout entries an MBR with its EBR chain can hold: four primary entries
// and four per EBR.
constexpr int kMaxChainLinks = (kLayoutEntries - 4) / 4;

class MbrTable : public TableDriver {
 public:
  Outcome check_fits(const TablePlan& plan, const DiskGeometry& geometry) const override;
  PartitionLayout layout(const TablePlan& plan, const DiskGeometry& geometry) const override;
  int entry_of_slot(int slot, std::int32_t count) const override;
  // The EBRs first, sector 0 last.
  Result<std::vector<TableSector>> sectors(DiskDevice& device, const TableDisk& disk, const PartitionLayout& layout,
                                           std::uint32_t signature) const override;
  Result<std::vector<TableSector>> empty_sectors(DiskDevice& device, const TableDisk& disk,
                                                 std::uint32_t signature) const override;
  Result<PartitionLayout> read(DiskDevice& device, const TableDisk& disk) const override;
  std::vector<TablePartition> partitions(const PartitionLayout& layout) const override;
  // Zeroes the headers of a GPT: sector 1 and the last sector, each only when
  // it holds a GPT header.
  Outcome wipe_foreign(DiskDevice& device, const TableDisk& disk) const override;
};

}  // namespace kelvorn
