// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the MBR and its EBR chain back as a partition layout, in the shape
// the layout builder produces: entries 0 to 3 from sector 0, then four entries per
// EBR (its logical partition at 4k, the link to the next EBR at 4k + 1). Behind
// a protective MBR, the GPT's entries instead (disk/gpt_disk.cpp).
#include "disk/disk.h"
#include "disk/gpt_disk.h"
#include "disk/mbr_disk.h"
#include "table/gpt.h"
#include "table/mbr.h"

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

bool disk_get_layout(PhysicalDisk& disk, PartitionLayout* out) {
  TableDiskFacts facts;
  MbrChain chain;
  if (!table_disk_facts(disk, &facts) ||
      !read_mbr_chain(*disk.handle, facts.sector_size, facts.disk_sectors, kMaxChainLinks, &chain)) {
    return false;
  }
  PartitionLayout& layout = *out;
  layout = PartitionLayout{};
  layout.sector_size = facts.sector_size;
  layout.sectors_per_track = static_cast<std::uint32_t>(facts.bytes_per_track / facts.sector_size);
  if (!chain.has_table) return true;
  if (chain.primary[0].partition_type == kMbrTypeProtective) {
    bool found = false;
    if (!read_gpt_layout(disk, facts.sector_size, &layout, &found)) return false;
    if (found) return true;
  }
  layout.has_table = true;
  layout.signature = chain.disk_signature;
  layout.entry_count = static_cast<std::uint32_t>(4 + 4 * chain.links.size());
  for (std::uint32_t o = 0; o < layout.entry_count; ++o) layout.entries[o].number = o + 1;

  for (int o = 0; o < 4; ++o) {
    const MbrPartitionEntry& record = chain.primary[o];
    if (record.partition_type != kMbrTypeEmpty) fill_entry(layout.entries[o], record, record.start_lba, facts.sector_size);
  }
  // One group of four entries per EBR: its logical partition, whose first
  // sector counts from the EBR, and the link to the next EBR, whose first
  // sector counts from the extended partition.
  std::uint64_t extended_start = chain.extended_index >= 0 ? chain.primary[chain.extended_index].start_lba.get() : 0u;
  for (std::size_t k = 0; k < chain.links.size(); ++k) {
    const MbrChainLink& link = chain.links[k];
    if (link.logical.partition_type != kMbrTypeEmpty) {
      fill_entry(layout.entries[4 + 4 * k], link.logical, link.ebr_sector + link.logical.start_lba, facts.sector_size);
    }
    if (link.next.partition_type != kMbrTypeEmpty) {
      fill_entry(layout.entries[4 + 4 * k + 1], link.next, extended_start + link.next.start_lba, facts.sector_size);
    }
  }
  return true;
}

}  // namespace kelvorn
