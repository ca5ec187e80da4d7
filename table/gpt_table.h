// SPDX-License-Identifier: GPL-3.0-or-later
// The GPT table driver: a plan laid out on 1 MiB boundaries within the usable
// range (table/gpt_layout.h), one layout entry per partition in plan order
// with its type GUID and name; written as the backup entry array and header
// at the end of the disk, then the protective MBR, the primary header and the
// primary array, each in one request (table/gpt_writer.h); read back from the
// primary header and its array.
#pragma once

#include <optional>
#include <vector>

#include "table/gpt_layout.h"
#include "table/gpt_writer.h"
#include "table/table_driver.h"

namespace kelvorn {

class GuidPartitionTable : public TableDriver {
 public:
  TableKind kind() const override { return TableKind::Gpt; }
  // The refusal when the disk cannot hold a GPT or the partitions do not fit its usable range.
  Result<PartitionLayout> lay_out(const TablePlan& plan, const DiskGeometryEx& geometry) const override;
  int entry_of_slot(int slot, std::int32_t count) const override;
  // The disk's GUID and one per partition.
  TableIds ids(const PartitionLayout& layout, const UuidSource& uuids, const std::string& identity) const override;
  // The backup (array and header) first, then sectors 0 to FirstUsableLBA - 1.
  Result<std::vector<TableSector>> sectors(DiskDevice& device, const TableDisk& disk, const PartitionLayout& layout,
                                           const TableIds& ids) const override;
  // None: the whole table is written at once.
  Result<std::vector<TableSector>> empty_sectors(DiskDevice& device, const TableDisk& disk,
                                                 const TableIds& ids) const override;
  std::uint32_t head_sectors() const override { return 2; }
  // Entry k from GPT entry k, up to the last used one (at most kLayoutEntries),
  // with the MBR type code of its like (0x83 for Linux filesystem data, 0x0B
  // for any other type).
  Result<PartitionLayout> read(DiskDevice& device, const TableDisk& disk) const override;
  // Each of type 0xEE, named by its type GUID ("Microsoft basic data").
  std::vector<TablePartition> partitions(const PartitionLayout& layout) const override;
  // Nothing: the protective MBR replaces sector 0, so no reader follows an
  // old MBR's chain of EBRs.
  Outcome wipe_foreign(DiskDevice& device, const TableDisk& disk) const override;
};

// Where the GPT of a layout this driver made lies on its disk.
std::optional<GptGeometry> gpt_geometry_of(const PartitionLayout& layout);

// The partitions of a GPT layout under `ids`; nothing when the layout is not
// one a GPT holds (another kind, more than eight entries).
std::optional<std::vector<GptPartition>> gpt_partitions(const PartitionLayout& layout, const TableIds& ids);

}  // namespace kelvorn
