// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/mbr.h"
#include "table/table_writer.h"

namespace kelvorn {

Outcome SectorTableWriter::write(const std::vector<TableSector>& sectors) {
  if (before_writing_) KELVORN_TRY(before_writing_());
  for (const TableSector& image : sectors) {
    KELVORN_TRY(write_sector(device_, image.sector, disk_.sector_size, image.bytes.data()));
  }
  return {};
}

Outcome SectorTableWriter::create_disk(std::uint32_t signature) {
  KELVORN_TRY(driver_.wipe_foreign(device_, disk_));
  const Result<std::vector<TableSector>> sectors = driver_.empty_sectors(device_, disk_, signature);
  KELVORN_TRY(sectors);
  return write(*sectors);
}

Outcome SectorTableWriter::set_layout(const PartitionLayout& layout, std::uint32_t signature) {
  const Result<std::vector<TableSector>> sectors = driver_.sectors(device_, disk_, layout, signature);
  KELVORN_TRY(sectors);
  return write(*sectors);
}

}  // namespace kelvorn
