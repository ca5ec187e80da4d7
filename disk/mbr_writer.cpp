// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a partition layout directly as an MBR with a chain of EBRs, and
// creating an empty MBR disk. Only the table sectors are written: sector 0 and
// one EBR sector in front of every logical partition. Sector 0 keeps its boot code.
#include <cstring>
#include <vector>

#include "disk/disk.h"
#include "disk/mbr_disk.h"
#include "table/mbr.h"
#include "os/volumes.h"

namespace kelvorn {

namespace {

struct SectorImage {
  std::uint64_t sector;
  std::vector<std::uint8_t> bytes;
};

bool is_empty(const LayoutEntry& entry) { return !entry.used(); }

std::uint8_t boot_indicator(const LayoutEntry& entry) { return entry.boot ? 0x80 : 0x00; }

// A used entry in whole sectors, inside the disk and addressable with 32 bits.
bool entry_sectors(const LayoutEntry& entry, const TableDiskFacts& facts, std::uint64_t* first,
                   std::uint64_t* count) {
  if (entry.offset == 0 || entry.length == 0) return false;
  if (entry.offset % facts.sector_size != 0 || entry.length % facts.sector_size != 0) return false;
  *first = entry.offset / facts.sector_size;
  *count = entry.length / facts.sector_size;
  return *first <= 0xFFFFFFFFu && *count <= 0xFFFFFFFFu && *first + *count <= facts.disk_sectors;
}

// Sector 0 as it stands (boot code and, on large sectors, the rest of the sector kept).
bool read_master_record(PhysicalDisk& disk, const TableDiskFacts& facts, SectorImage* image) {
  image->sector = 0;
  image->bytes.assign(facts.sector_size, 0);
  return read_sector(*disk.handle, 0, facts.sector_size, image->bytes.data());
}

void put_table(SectorImage& image, const MbrPartitionEntry (&entries)[4], std::uint32_t* signature) {
  MasterBootRecord record;
  std::memcpy(&record, image.bytes.data(), sizeof record);
  if (signature) record.disk_signature = *signature;
  std::copy(std::begin(entries), std::end(entries), record.partition);
  record.boot_signature = kMbrBootSignature;
  std::memcpy(image.bytes.data(), &record, sizeof record);
}

// Turns the layout into the sectors to write, EBRs first and sector 0 last.
// False, with nothing computed, when the layout is not one a table can hold.
bool plan_table(PhysicalDisk& disk, const PartitionLayout& layout, std::uint32_t signature,
                const TableDiskFacts& facts, std::vector<SectorImage>* sectors) {
  std::uint32_t count = layout.entry_count;
  if (!layout.has_table || count < 4 || count % 4 != 0 || count > kLayoutEntries) return false;
  const LayoutEntry* entry = layout.entries;
  bool has_logicals = count > 4;
  MbrPartitionEntry primary[4]{};
  std::uint64_t first = 0, sectors_used = 0;
  for (int o = 0; o < 4; ++o) {
    if (is_empty(entry[o])) continue;
    bool extended = is_extended_type(entry[o].mbr_type);
    if (extended != (o == 3 && has_logicals) || !entry_sectors(entry[o], facts, &first, &sectors_used)) return false;
    primary[o] = make_mbr_entry(entry[o].mbr_type, static_cast<std::uint32_t>(first),
                                static_cast<std::uint32_t>(sectors_used), first);
    primary[o].boot_indicator = boot_indicator(entry[o]);
  }
  if (has_logicals && is_empty(entry[3])) return false;
  std::uint64_t extended_start = primary[3].start_lba;
  std::uint64_t extended_end = extended_start + primary[3].sector_count;

  // The gap between an EBR and its logical partition: a track, or the
  // layout's own (1 MiB on an aligned layout).
  std::uint64_t track = layout.sectors_per_track != 0 ? layout.sectors_per_track : facts.bytes_per_track / facts.sector_size;
  std::uint64_t ebr = extended_start;  // the first EBR opens the extended partition
  for (std::uint32_t group = 4; group < count; group += 4) {
    const LayoutEntry& logical = entry[group];
    const LayoutEntry& link = entry[group + 1];
    bool last = group + 4 == count;
    if (is_empty(logical) || is_extended_type(logical.mbr_type) ||
        !entry_sectors(logical, facts, &first, &sectors_used) || first != ebr + track ||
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
      if (!is_extended_type(link.mbr_type) || !entry_sectors(link, facts, &next, &link_sectors) ||
          next < first + sectors_used || next + link_sectors > extended_end) {
        return false;
      }
      records[1] = make_mbr_entry(link.mbr_type, static_cast<std::uint32_t>(next - extended_start),
                                  static_cast<std::uint32_t>(link_sectors), next);
    }
    SectorImage image{ebr, std::vector<std::uint8_t>(facts.sector_size, 0)};
    put_table(image, records, nullptr);
    sectors->push_back(std::move(image));
    ebr = next;
  }

  SectorImage master;
  if (!read_master_record(disk, facts, &master)) return false;
  put_table(master, primary, &signature);
  sectors->push_back(std::move(master));
  return true;
}

bool write_sectors(PhysicalDisk& disk, const std::vector<SectorImage>& sectors, std::uint32_t sector_size) {
  if (!release_disk_volumes(disk)) return false;
  for (const SectorImage& image : sectors) {
    if (!write_sector(*disk.handle, image.sector, sector_size, image.bytes.data())) return false;
  }
  return true;
}

}  // namespace

bool release_disk_volumes(PhysicalDisk& disk) {
  std::string why;
  if (!disk.handle->release_volumes(&why)) return false;
  std::string kernel_name = disk.handle->kernel_name();
  return kernel_name.empty() || dismount_disk_volumes(kernel_name);
}

bool MbrTableWriter::create_disk(std::uint32_t signature) {
  TableDiskFacts facts;
  SectorImage master;
  if (!disk_.handle || !disk_wipe_old_gpt(disk_) || !table_disk_facts(disk_, &facts) || facts.disk_sectors == 0 ||
      !read_master_record(disk_, facts, &master)) {
    return false;
  }
  MbrPartitionEntry empty[4]{};
  put_table(master, empty, &signature);
  return write_sectors(disk_, {master}, facts.sector_size);
}

bool MbrTableWriter::set_layout(const PartitionLayout& layout, std::uint32_t signature) {
  TableDiskFacts facts;
  std::vector<SectorImage> sectors;
  if (!disk_.handle || !table_disk_facts(disk_, &facts) || !plan_table(disk_, layout, signature, facts, &sectors)) {
    return false;
  }
  return write_sectors(disk_, sectors, facts.sector_size);
}

}  // namespace kelvorn
