// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/numbered_partitions.h"

#include <algorithm>

#include "table/gpt.h"
#include "table/mbr.h"

namespace kelvorn {

namespace {

constexpr std::size_t kMaxLinks = 60;

// The partitions of the GPT on a disk whose sector 0 is a protective MBR:
// entry k is partition k + 1. False when no valid GPT is there.
bool read_gpt_partitions(DiskDevice& disk, std::uint32_t sector_size, std::vector<NumberedPartition>* partitions) {
  const Result<GptTable> read = read_gpt(disk, sector_size);
  if (!read || !read->found) return false;
  const GptTable& gpt = *read;
  const std::uint64_t units = sector_size / 512;
  partitions->clear();
  for (const auto& [index, entry] : gpt.used) {
    if (entry.EndingLBA < entry.StartingLBA) continue;
    partitions->push_back({static_cast<int>(index) + 1, entry.StartingLBA * units,
                           (entry.EndingLBA - entry.StartingLBA + 1) * units});
  }
  return true;
}

// The partitions of an MBR table: an extended partition as a stub of max(2,
// one sector) units, the logical ones from 5 on in chain order.
std::vector<NumberedPartition> partitions_of_table(const MbrChain& chain, std::uint32_t sector_size) {
  std::uint64_t units = sector_size / 512;
  std::vector<NumberedPartition> out;
  for (int i = 0; i < 4; ++i) {
    const MbrPartitionEntry& entry = chain.primary[i];
    if (entry.sector_count == 0) continue;
    std::uint64_t size = std::uint64_t{entry.sector_count} * units;
    if (is_extended_type(entry.partition_type)) size = std::min<std::uint64_t>(size, std::max<std::uint64_t>(units, 2));
    out.push_back({i + 1, std::uint64_t{entry.start_lba} * units, size});
  }
  int number = 5;
  for (const MbrChainLink& link : chain.links) {
    if (link.logical.sector_count == 0 || is_extended_type(link.logical.partition_type)) continue;
    out.push_back({number++, (link.ebr_sector + link.logical.start_lba) * units,
                   std::uint64_t{link.logical.sector_count} * units});
  }
  return out;
}

}  // namespace

bool table_partitions(DiskDevice& disk, std::vector<NumberedPartition>* partitions) {
  const Result<DeviceInfo> info = disk.info();
  if (!info || info->sector_size < 512) return false;
  const Result<MbrChain> chain = read_mbr_chain(disk, info->sector_size, info->size_bytes / info->sector_size, kMaxLinks);
  if (!chain || !chain->has_table) return false;
  for (const MbrPartitionEntry& entry : chain->primary) {
    if (entry.partition_type == kMbrTypeProtective) return read_gpt_partitions(disk, info->sector_size, partitions);
  }
  *partitions = partitions_of_table(*chain, info->sector_size);
  return true;
}

}  // namespace kelvorn
