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
  TableKind kind() const override { return TableKind::Mbr; }
  // On cylinders (table/mbr_layout.h's build_layout, after check_layout_fits),
  // or with `aligned` on 1 MiB boundaries (build_aligned_layout).
  Result<PartitionLayout> lay_out(const TablePlan& plan, const DiskGeometryEx& geometry) const override;
  int entry_of_slot(int slot, std::int32_t count) const override;
  // The disk signature alone.
  TableIds ids(const PartitionLayout& layout, const UuidSource& uuids, const std::string& identity) const override;
  // The EBRs first, sector 0 last.
  Result<std::vector<TableSector>> sectors(DiskDevice& device, const TableDisk& disk, const PartitionLayout& layout,
                                           const TableIds& ids) const override;
  Result<std::vector<TableSector>> empty_sectors(DiskDevice& device, const TableDisk& disk,
                                                 const TableIds& ids) const override;
  std::uint32_t head_sectors() const override { return 1; }
  Result<PartitionLayout> read(DiskDevice& device, const TableDisk& disk) const override;
  std::vector<TablePartition> partitions(const PartitionLayout& layout) const override;
  // Zeroes the headers of a GPT: sector 1 and the last sector, each only when
  // it holds a GPT header.
  Outcome wipe_foreign(DiskDevice& device, const TableDisk& disk) const override;
};

}  // namespace kelvorn
