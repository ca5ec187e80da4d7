// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/gpt_table.h"

#include "table/gpt.h"
#include "table/mbr.h"

namespace kelvorn {

// Implements the GPT side of the table drivers and chooses between them. For writing, a plan goes
// through lay_out, the layout through ids, and both through sectors, which yields the finished
// table images; reading goes the other way, from the primary table to a layout and then to a
// partition list. The driver holds no state of its own, so one shared instance, built on first
// use, serves its callers, and what one step learns reaches the next through the PartitionLayout.
const TableDriver& gpt_table() {
  static const GuidPartitionTable table;
  return table;
}

const TableDriver& table_driver(TableKind kind) { return kind == TableKind::Gpt ? gpt_table() : mbr_table(); }

// Reads the MBR first and tries the GPT only when the first MBR entry is the protective type. If
// the GPT's header or array does not hold, the MBR layout is returned with its protective entry,
// so the disk does not appear to be without a table.
Result<PartitionLayout> read_disk_table(DiskDevice& device, const TableDisk& disk) {
  Result<PartitionLayout> layout = mbr_table().read(device, disk);
  KELVORN_TRY(layout);
  if (layout->has_table && layout->entries[0].mbr_type == kMbrTypeProtective) {
    Result<PartitionLayout> gpt = gpt_table().read(device, disk);
    KELVORN_TRY(gpt);
    if (gpt->has_table) return gpt;
  }
  return layout;
}

std::optional<GptGeometry> gpt_geometry_of(const PartitionLayout& layout) {
  return gpt_geometry(layout.sector_size, layout.disk_sectors);
}

std::optional<std::vector<GptPartition>> gpt_partitions(const PartitionLayout& layout, const TableIds& ids) {
  // The count limit keeps `ids.partitions` within its bounds, and the sector size is a divisor
  // below.
  if (layout.kind != TableKind::Gpt || layout.entry_count > kMaxLayoutPartitions || layout.sector_size == 0) {
    return std::nullopt;
  }
  std::vector<GptPartition> partitions;
  for (std::uint32_t k = 0; k < layout.entry_count; ++k) {
    const LayoutEntry& entry = layout.entries[k];
    // Back from bytes to inclusive sectors: offset and length of 1 MiB each, with 512-byte
    // sectors, become 2048 to 4095.
    const std::uint64_t first = entry.offset / layout.sector_size;
    partitions.push_back({entry.type_guid, ids.partitions[k], {first, first + entry.length / layout.sector_size - 1},
                          entry.name});
  }
  return partitions;
}

Result<PartitionLayout> GuidPartitionTable::lay_out(const TablePlan& plan, const DiskGeometryEx& geometry) const {
  const std::uint32_t sector = geometry.Geometry.BytesPerSector;
  // The geometry comes from the device, so a zero sector size or a size that is not positive is
  // caught before the division and the unsigned cast; both end in the refusal below.
  const std::optional<GptGeometry> gpt =
      sector == 0 || geometry.DiskSize <= 0
          ? std::nullopt
          : gpt_geometry(sector, static_cast<std::uint64_t>(geometry.DiskSize) / sector);
  if (!gpt) return Failure("The disk is too small for a GPT partition table.");
  GptSpan spans[kMaxLayoutPartitions];
  // This also checks that the count is 1 to 8, which the cast and the loop below rely on.
  KELVORN_TRY(lay_out_gpt(*gpt, plan.count, plan.bytes, spans));
  PartitionLayout layout;
  layout.kind = TableKind::Gpt;
  layout.has_table = true;
  layout.entry_count = static_cast<std::uint32_t>(plan.count);
  layout.sector_size = gpt->sector_size;
  layout.disk_sectors = gpt->disk_sectors;
  for (int k = 0; k < plan.count; ++k) {
    LayoutEntry& entry = layout.entries[k];
    entry.number = static_cast<std::uint32_t>(k + 1);
    entry.mbr_type = plan.mbr_types[k];
    entry.type_guid = plan.gpt_types[k];
    entry.name = plan.names[k];
    entry.offset = spans[k].first_lba * gpt->sector_size;
    entry.length = (spans[k].last_lba - spans[k].first_lba + 1) * gpt->sector_size;
  }
  return layout;
}

// Slot and entry index are the same, as lay_out makes one entry per partition in plan order with
// no links between them.
int GuidPartitionTable::entry_of_slot(int slot, std::int32_t) const { return slot; }

namespace {

Guid table_guid(const UuidSource& uuids, const std::string& identity, std::uint32_t index) {
  std::uint8_t bytes[16];
  uuids.for_table(identity, index, bytes);
  return guid_from_text_order(bytes);
}

}  // namespace

TableIds GuidPartitionTable::ids(const PartitionLayout& layout, const UuidSource& uuids,
                                 const std::string& identity) const {
  TableIds ids;
  const std::uint32_t count = std::min<std::uint32_t>(layout.entry_count, kMaxLayoutPartitions);
  // Partitions use indexes from 1 and the disk uses 0, so no two GUIDs are requested under the
  // same index.
  for (std::uint32_t k = 0; k < count; ++k) ids.partitions[k] = table_guid(uuids, identity, k + 1);
  ids.disk = table_guid(uuids, identity, 0);
  return ids;
}

Result<std::vector<TableSector>> GuidPartitionTable::sectors(DiskDevice&, const TableDisk& disk,
                                                             const PartitionLayout& layout,
                                                             const TableIds& ids) const {
  // The table's place comes from the disk as it is given here, the partitions from the layout; the
  // two must describe the same disk for the spans to lie inside the usable range.
  const std::optional<GptGeometry> gpt = gpt_geometry(disk.sector_size, disk.disk_sectors);
  const std::optional<std::vector<GptPartition>> partitions = gpt_partitions(layout, ids);
  if (!gpt || !partitions) return system_failure({});
  GptImage image = build_gpt(*gpt, ids.disk, *partitions);
  std::vector<TableSector> sectors;
  // The backup goes ahead of the primary, so a caller that writes in this order has a complete
  // copy at the end of the disk before sector 0 changes.
  sectors.push_back({image.backup_sector, std::move(image.backup)});
  sectors.push_back({0, std::move(image.primary)});
  return sectors;
}

Result<std::vector<TableSector>> GuidPartitionTable::empty_sectors(DiskDevice&, const TableDisk&,
                                                                   const TableIds&) const {
  return std::vector<TableSector>{};
}

Result<PartitionLayout> GuidPartitionTable::read(DiskDevice& device, const TableDisk& disk) const {
  const Result<GptTable> read = read_gpt(device, disk.sector_size);
  KELVORN_TRY(read);
  PartitionLayout layout;
  layout.kind = TableKind::Gpt;
  layout.sector_size = disk.sector_size;
  // read_gpt has already failed for sector sizes under 512, so the divisor is not zero.
  layout.sectors_per_track = static_cast<std::uint32_t>(disk.bytes_per_track / disk.sector_size);
  layout.disk_sectors = disk.disk_sectors;
  // No valid GPT is not a failure: the layout goes back with `has_table` unset, which
  // read_disk_table takes as its cue to keep the MBR.
  if (!read->found) return layout;
  layout.has_table = true;
  for (const auto& [index, entry] : read->used) {
    // Skips entries the layout has no room for, and those that end before they start, whose length
    // would wrap around.
    if (index >= static_cast<std::uint32_t>(kLayoutEntries) || entry.EndingLBA < entry.StartingLBA) continue;
    LayoutEntry& out = layout.entries[index];
    out.mbr_type = entry.PartitionTypeGUID == kGptTypeLinuxData ? kMbrTypeLinux : kMbrTypeFat32Lba;
    out.type_guid = entry.PartitionTypeGUID;
    out.offset = entry.StartingLBA * disk.sector_size;
    out.length = (entry.EndingLBA - entry.StartingLBA + 1) * disk.sector_size;
    // read_gpt lists entries by rising index, so the last one kept sets the count. Used entries 0
    // and 4 give a count of 5, with 1 to 3 left unused in between.
    layout.entry_count = index + 1;
  }
  // Gaps are numbered too, so a partition's number stays its GPT index plus one.
  for (std::uint32_t k = 0; k < layout.entry_count; ++k) layout.entries[k].number = k + 1;
  return layout;
}

std::vector<TablePartition> GuidPartitionTable::partitions(const PartitionLayout& layout) const {
  std::vector<TablePartition> found;
  if (!layout.has_table) return found;
  const std::uint32_t count = std::min<std::uint32_t>(layout.entry_count, kLayoutEntries);
  for (std::uint32_t k = 0; k < count; ++k) {
    const LayoutEntry& entry = layout.entries[k];
    // Skipped entries still count towards the number: with 0 and 4 used, the partitions are
    // reported as 1 and 5.
    if (!entry.used()) continue;
    found.push_back({static_cast<int>(k) + 1, entry.offset, entry.length, kMbrTypeProtective,
                     gpt_type_name(entry.type_guid)});
  }
  return found;
}

Outcome GuidPartitionTable::wipe_foreign(DiskDevice&, const TableDisk&) const { return {}; }

}  // namespace kelvorn
