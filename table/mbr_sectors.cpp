// SPDX-License-Identifier: GPL-3.0-or-later
// A partition layout as the sectors of an MBR with a chain of EBRs, and the
// sector 0 of an empty MBR: only the table sectors, sector 0 and one EBR sector
// in front of every logical partition. Sector 0 keeps its boot code.
#include <cstring>
#include <vector>

#include "table/mbr.h"
#include "table/mbr_table.h"

namespace kelvorn {

namespace {

bool is_empty(const LayoutEntry& entry) { return !entry.used(); }

std::uint8_t boot_indicator(const LayoutEntry& entry) { return entry.boot ? 0x80 : 0x00; }

// A layout this table cannot hold: nothing is written.
Failure not_an_mbr_layout() { return system_failure({}); }

// A used entry in whole sectors, inside the disk and addressable with 32 bits.
bool entry_sectors(const LayoutEntry& entry, const TableDisk& disk, std::uint64_t* first, std::uint64_t* count) {
  if (entry.offset == 0 || entry.length == 0) return false;
  if (entry.offset % disk.sector_size != 0 || entry.length % disk.sector_size != 0) return false;
  *first = entry.offset / disk.sector_size;
  *count = entry.length / disk.sector_size;
  return *first <= 0xFFFFFFFFu && *count <= 0xFFFFFFFFu && *first + *count <= disk.disk_sectors;
}

// Sector 0 as it stands (boot code and, on large sectors, the rest of the sector kept).
Result<TableSector> read_master_record(DiskDevice& device, const TableDisk& disk) {
  TableSector image{0, std::vector<std::uint8_t>(disk.sector_size, 0)};
  KELVORN_TRY(read_sector(device, 0, disk.sector_size, image.bytes.data()));
  return image;
}

void put_table(TableSector& image, const MbrPartitionEntry (&entries)[4], const std::uint32_t* signature) {
  MasterBootRecord record;
  std::memcpy(&record, image.bytes.data(), sizeof record);
  if (signature) record.disk_signature = *signature;
  std::copy(std::begin(entries), std::end(entries), record.partition);
  record.boot_signature = kMbrBootSignature;
  std::memcpy(image.bytes.data(), &record, sizeof record);
}

// The primary entries of the layout; false when one is not what an MBR holds there.
bool primary_entries(const PartitionLayout& layout, const TableDisk& disk, MbrPartitionEntry (&primary)[4]) {
  const LayoutEntry* entry = layout.entries;
  const bool has_logicals = layout.entry_count > 4;
  std::uint64_t first = 0, sectors_used = 0;
  for (int o = 0; o < 4; ++o) {
    if (is_empty(entry[o])) continue;
    bool extended = is_extended_type(entry[o].mbr_type);
    if (extended != (o == 3 && has_logicals) || !entry_sectors(entry[o], disk, &first, &sectors_used)) return false;
    primary[o] = make_mbr_entry(entry[o].mbr_type, static_cast<std::uint32_t>(first),
                                static_cast<std::uint32_t>(sectors_used), first);
    primary[o].boot_indicator = boot_indicator(entry[o]);
  }
  return !has_logicals || !is_empty(entry[3]);
}

// The EBR sectors of the logical partitions, in chain order; false when the
// layout's groups of four entries do not make a chain inside the extended partition.
bool ebr_sectors(const PartitionLayout& layout, const TableDisk& disk, const MbrPartitionEntry& extended,
                 std::vector<TableSector>* sectors) {
  const LayoutEntry* entry = layout.entries;
  const std::uint32_t count = layout.entry_count;
  std::uint64_t extended_start = extended.start_lba;
  std::uint64_t extended_end = extended_start + extended.sector_count;
  // The gap between an EBR and its logical partition: a track, or the
  // layout's own (1 MiB on an aligned layout).
  std::uint64_t track = layout.sectors_per_track != 0 ? layout.sectors_per_track : disk.bytes_per_track / disk.sector_size;
  std::uint64_t ebr = extended_start;  // the first EBR opens the extended partition
  std::uint64_t first = 0, sectors_used = 0;
  for (std::uint32_t group = 4; group < count; group += 4) {
    const LayoutEntry& logical = entry[group];
    const LayoutEntry& link = entry[group + 1];
    bool last = group + 4 == count;
    if (is_empty(logical) || is_extended_type(logical.mbr_type) ||
        !entry_sectors(logical, disk, &first, &sectors_used) || first != ebr + track ||
        first + sectors_used > extended_end || !is_empty(entry[group + 2]) || !is_empty(entry[group + 3])) {
      return false;
    }
    MbrPartitionEntry records[4]{};
    records[0] = make_mbr_entry(logical.mbr_type, static_cast<std::uint32_t>(track),
                                static_cast<std::uint32_t>(sectors_used), first);
    records[0].boot_indicator = boot_indicator(logical);
    std::uint64_t next = 0;
    if (last != is_empty(link)) return false;
    if (!last) {
      std::uint64_t link_sectors = 0;
      if (!is_extended_type(link.mbr_type) || !entry_sectors(link, disk, &next, &link_sectors) ||
          next < first + sectors_used || next + link_sectors > extended_end) {
        return false;
      }
      records[1] = make_mbr_entry(link.mbr_type, static_cast<std::uint32_t>(next - extended_start),
                                  static_cast<std::uint32_t>(link_sectors), next);
    }
    TableSector image{ebr, std::vector<std::uint8_t>(disk.sector_size, 0)};
    put_table(image, records, nullptr);
    sectors->push_back(std::move(image));
    ebr = next;
  }
  return true;
}

}  // namespace

Result<std::vector<TableSector>> MbrTable::sectors(DiskDevice& device, const TableDisk& disk,
                                                   const PartitionLayout& layout, const TableIds& ids) const {
  const std::uint32_t count = layout.entry_count;
  if (!layout.has_table || count < 4 || count % 4 != 0 || count > kLayoutEntries) return not_an_mbr_layout();
  MbrPartitionEntry primary[4]{};
  std::vector<TableSector> sectors;
  if (!primary_entries(layout, disk, primary) || !ebr_sectors(layout, disk, primary[3], &sectors)) {
    return not_an_mbr_layout();
  }
  Result<TableSector> master = read_master_record(device, disk);
  KELVORN_TRY(master);
  put_table(*master, primary, &ids.signature);
  sectors.push_back(std::move(*master));
  return sectors;
}

Result<std::vector<TableSector>> MbrTable::empty_sectors(DiskDevice& device, const TableDisk& disk,
                                                         const TableIds& ids) const {
  if (disk.disk_sectors == 0) return not_an_mbr_layout();
  Result<TableSector> master = read_master_record(device, disk);
  KELVORN_TRY(master);
  MbrPartitionEntry empty[4]{};
  put_table(*master, empty, &ids.signature);
  return std::vector<TableSector>{std::move(*master)};
}

}  // namespace kelvorn
