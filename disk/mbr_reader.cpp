// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the MBR and its EBR chain back as a drive layout, in the shape the
// layout builder produces: entries 0 to 3 from sector 0, then four entries per
// EBR (its logical partition at 4k, the link to the next EBR at 4k + 1).
#include <cstring>

#include "disk/disk.h"
#include "disk/mbr_disk.h"
#include "platform/mbr.h"

namespace kelvorn {

namespace {

bool recognized(std::uint8_t type) { return type != kMbrTypeEmpty && !is_extended_type(type); }

// Fills a used entry; `first_sector` is the absolute first sector.
void fill_entry(PartitionInformationEx& entry, const MbrPartitionEntry& record, std::uint64_t first_sector,
                std::uint32_t sector_size) {
  entry.PartitionStyle = PARTITION_STYLE_MBR;
  entry.StartingOffset = static_cast<std::int64_t>(first_sector * sector_size);
  entry.PartitionLength = static_cast<std::int64_t>(std::uint64_t{record.sector_count} * sector_size);
  entry.Mbr.PartitionType = record.partition_type;
  entry.Mbr.BootIndicator = 0;
  entry.Mbr.RecognizedPartition = recognized(record.partition_type);
}

std::uint32_t in_512_units(std::int64_t bytes) { return static_cast<std::uint32_t>(bytes / 512); }

}  // namespace

bool disk_get_layout(PhysicalDisk& disk, DriveLayoutInformationEx* out) {
  TableDiskFacts facts;
  MbrChain chain;
  if (!table_disk_facts(disk, &facts) ||
      !read_mbr_chain(*disk.handle, facts.sector_size, facts.disk_sectors, kMaxChainLinks, &chain)) {
    return false;
  }
  DriveLayoutInformationEx& layout = *out;
  std::memset(&layout, 0, sizeof layout);
  if (!chain.has_table) {
    layout.PartitionStyle = PARTITION_STYLE_RAW;
    return true;
  }
  layout.PartitionStyle = PARTITION_STYLE_MBR;
  layout.Signature = chain.disk_signature;
  layout.PartitionCount = static_cast<std::uint32_t>(4 + 4 * chain.links.size());
  for (std::uint32_t o = 0; o < layout.PartitionCount; ++o) {
    layout.PartitionEntry[o].PartitionNumber = o + 1;
    layout.PartitionEntry[o].RewritePartition = 1;
  }

  // Primary entries. The first partition counts its hidden sectors in disk
  // sectors from the disk's start; the others carry their offset in 512-byte units.
  for (int o = 0; o < 4; ++o) {
    const MbrPartitionEntry& record = chain.primary[o];
    if (record.partition_type == kMbrTypeEmpty) continue;
    PartitionInformationEx& entry = layout.PartitionEntry[o];
    fill_entry(entry, record, record.start_lba, facts.sector_size);
    entry.Mbr.HiddenSectors = o == 0 ? record.start_lba.get() : in_512_units(entry.StartingOffset);
  }

  // One group of four entries per EBR. A logical partition counts its hidden
  // sectors from its EBR; a link carries its offset from the extended partition
  // in 512-byte units.
  std::uint64_t extended_start = chain.extended_index >= 0 ? chain.primary[chain.extended_index].start_lba.get() : 0u;
  std::uint32_t extended_hidden = in_512_units(static_cast<std::int64_t>(extended_start * facts.sector_size));
  for (std::size_t k = 0; k < chain.links.size(); ++k) {
    const MbrChainLink& link = chain.links[k];
    if (link.logical.partition_type != kMbrTypeEmpty) {
      PartitionInformationEx& entry = layout.PartitionEntry[4 + 4 * k];
      fill_entry(entry, link.logical, link.ebr_sector + link.logical.start_lba, facts.sector_size);
      entry.Mbr.HiddenSectors = link.logical.start_lba;
    }
    if (link.next.partition_type != kMbrTypeEmpty) {
      PartitionInformationEx& entry = layout.PartitionEntry[4 + 4 * k + 1];
      fill_entry(entry, link.next, extended_start + link.next.start_lba, facts.sector_size);
      entry.Mbr.HiddenSectors = in_512_units(entry.StartingOffset) - extended_hidden;
    }
  }
  return true;
}

}  // namespace kelvorn
