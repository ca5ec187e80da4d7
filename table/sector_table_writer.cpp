// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/table_writer.h"

namespace kelvorn {

Outcome SectorTableWriter::write(const std::vector<TableSector>& sectors) {
  if (before_writing_) KELVORN_TRY(before_writing_());
  for (const TableSector& run : sectors) {
    KELVORN_TRY(device_.seek(run.sector * disk_.sector_size));
    const Result<Moved> moved = device_.write(run.bytes.data(), run.bytes.size());
    KELVORN_TRY(moved);
    if (moved->bytes != run.bytes.size()) return system_failure(moved->stopped);
  }
  return {};
}

Result<bool> SectorTableWriter::create_disk(TableKind kind, const TableIds& ids) {
  const TableDriver& driver = table_driver(kind);
  KELVORN_TRY(driver.wipe_foreign(device_, disk_));
  const Result<std::vector<TableSector>> sectors = driver.empty_sectors(device_, disk_, ids);
  KELVORN_TRY(sectors);
  if (sectors->empty()) return false;
  KELVORN_TRY(write(*sectors));
  return true;
}

Outcome SectorTableWriter::set_layout(const PartitionLayout& layout, const TableIds& ids) {
  const Result<std::vector<TableSector>> sectors = table_driver(layout.kind).sectors(device_, disk_, layout, ids);
  KELVORN_TRY(sectors);
  return write(*sectors);
}

}  // namespace kelvorn
