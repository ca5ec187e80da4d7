// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the MBR and its EBR chain back as a partition layout, in the shape
// the layout builder produces: entries 0 to 3 from sector 0, then four entries per
// EBR (its logical partition at 4k, the link to the next EBR at 4k + 1); and the
// partitions of such a layout as the systems number them.
#include "table/mbr.h"
#include "table/mbr_layout.h"
#include "table/mbr_table.h"

namespace kelvorn {

namespace {

// Fills a used entry; `first_sector` is the absolute first sector.
void fill_entry(LayoutEntry& entry, const MbrPartitionEntry& record, std::uint64_t first_sector,
                std::uint32_t sector_size) {
  entry.offset = first_sector * sector_size;
  entry.length = std::uint64_t{record.sector_count} * sector_size;
  entry.mbr_type = record.partition_type;
  entry.boot = record.boot_indicator == 0x80;
}

}  // namespace

const TableDriver& mbr_table() {
  static const MbrTable table;
  return table;
}

Result<PartitionLayout> MbrTable::lay_out(const TablePlan& plan, const DiskGeometryEx& geometry) const {
  PartitionLayout layout;
  if (plan.aligned) {
    KELVORN_TRY(build_aligned_layout(plan.count, plan.mbr_types, plan.bytes, geometry, &layout));
    return layout;
  }
  KELVORN_TRY(check_layout_fits(plan.count, plan.cylinders, geometry.Geometry));
  build_layout(plan.count, plan.mbr_types, plan.cylinders, geometry.Geometry, &layout);
  return layout;
}

TableIds MbrTable::ids(const PartitionLayout&, const UuidSource& uuids, const std::string& identity) const {
  TableIds ids;
  ids.signature = uuids.disk_signature(identity);
  return ids;
}

int MbrTable::entry_of_slot(int slot, std::int32_t count) const { return slot_entry_index(slot, count); }

Result<PartitionLayout> MbrTable::read(DiskDevice& device, const TableDisk& disk) const {
  const Result<MbrChain> chain = read_mbr_chain(device, disk.sector_size, disk.disk_sectors, kMaxChainLinks);
  KELVORN_TRY(chain);
  PartitionLayout layout;
  layout.sector_size = disk.sector_size;
  layout.sectors_per_track = static_cast<std::uint32_t>(disk.bytes_per_track / disk.sector_size);
  if (!chain->has_table) return layout;
  layout.has_table = true;
  layout.signature = chain->disk_signature;
  layout.entry_count = static_cast<std::uint32_t>(4 + 4 * chain->links.size());
  for (std::uint32_t o = 0; o < layout.entry_count; ++o) layout.entries[o].number = o + 1;
  for (int o = 0; o < 4; ++o) {
    const MbrPartitionEntry& record = chain->primary[o];
    if (record.partition_type != kMbrTypeEmpty) fill_entry(layout.entries[o], record, record.start_lba, disk.sector_size);
  }
  // One group of four entries per EBR: its logical partition, whose first
  // sector counts from the EBR, and the link to the next EBR, whose first
  // sector counts from the extended partition.
  std::uint64_t extended_start =
      chain->extended_index >= 0 ? chain->primary[chain->extended_index].start_lba.get() : 0u;
  for (std::size_t k = 0; k < chain->links.size(); ++k) {
    const MbrChainLink& link = chain->links[k];
    if (link.logical.partition_type != kMbrTypeEmpty) {
      fill_entry(layout.entries[4 + 4 * k], link.logical, link.ebr_sector + link.logical.start_lba, disk.sector_size);
    }
    if (link.next.partition_type != kMbrTypeEmpty) {
      fill_entry(layout.entries[4 + 4 * k + 1], link.next, extended_start + link.next.start_lba, disk.sector_size);
    }
  }
  return layout;
}

std::vector<TablePartition> MbrTable::partitions(const PartitionLayout& layout) const {
  std::vector<TablePartition> found;
  if (!layout.has_table) return found;
  const auto add = [&](int number, const LayoutEntry& entry) {
    if (entry.used() && !is_extended_type(entry.mbr_type)) {
      found.push_back({number, entry.offset, entry.length, entry.mbr_type, {}});
    }
  };
  for (int o = 0; o < 4; ++o) add(o + 1, layout.entries[o]);
  int number = 5;
  for (std::uint32_t o = 4; o < layout.entry_count; o += 4) add(number++, layout.entries[o]);
  return found;
}

}  // namespace kelvorn
