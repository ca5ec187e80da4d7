// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/mbr.h"

#include <algorithm>
#include <cstring>

namespace kelvorn {

// Converts sector numbers to CHS addresses, builds partition entries with them, moves single
// sectors, and reads sector 0 with the EBR chain behind it. read_mbr_chain fetches each sector
// through read_sector into one reused buffer, copies the 512-byte record out of it and follows the
// second entry from EBR to EBR. Reads and writes work at the device's current position, so each
// transfer seeks first.
void lba_to_chs(std::uint64_t lba, std::uint8_t chs[3]) {
  constexpr std::uint64_t kHeads = 255, kSectors = 63;
  if (lba >= 1024 * kHeads * kSectors) {
    chs[0] = 0xFE, chs[1] = 0xFF, chs[2] = 0xFF;
    return;
  }
  std::uint64_t cylinder = lba / (kHeads * kSectors);
  std::uint64_t head = (lba / kSectors) % kHeads;
  std::uint64_t sector = lba % kSectors + 1;
  chs[0] = static_cast<std::uint8_t>(head);
  // Bits 8 and 9 of the cylinder sit above the six sector bits: cylinder 1023, sector 63 gives
  // 0xFF here and 0xFF in the next byte.
  chs[1] = static_cast<std::uint8_t>(sector | ((cylinder >> 8) << 6));
  chs[2] = static_cast<std::uint8_t>(cylinder);
}

MbrPartitionEntry make_mbr_entry(std::uint8_t type, std::uint32_t first, std::uint32_t count,
                                 std::uint64_t absolute_first) {
  MbrPartitionEntry entry{};
  if (type == kMbrTypeEmpty) return entry;
  entry.partition_type = type;
  lba_to_chs(absolute_first, entry.start_chs);
  // The end is the last sector, not the one after it: 100 sectors from 2048 end at 2147. A count
  // of 0 ends at its start, not one sector before.
  lba_to_chs(absolute_first + count - (count ? 1 : 0), entry.end_chs);
  entry.start_lba = first;
  entry.sector_count = count;
  return entry;
}

Outcome read_sector(DiskDevice& device, std::uint64_t sector, std::uint32_t sector_size, void* buffer) {
  KELVORN_TRY(device.seek(sector * sector_size));
  const Result<Moved> moved = device.read(buffer, sector_size);
  KELVORN_TRY(moved);
  if (moved->bytes != sector_size) return system_failure(moved->stopped);
  return {};
}

Outcome write_sector(DiskDevice& device, std::uint64_t sector, std::uint32_t sector_size, const void* buffer) {
  KELVORN_TRY(device.seek(sector * sector_size));
  const Result<Moved> moved = device.write(buffer, sector_size);
  KELVORN_TRY(moved);
  if (moved->bytes != sector_size) return system_failure(moved->stopped);
  return {};
}

Result<MbrChain> read_mbr_chain(DiskDevice& device, std::uint32_t sector_size, std::uint64_t disk_sectors,
                                std::size_t max_links) {
  MbrChain found;
  MbrChain* chain = &found;
  // At least 512 bytes, so that copying a whole record never reads past the buffer.
  std::vector<std::uint8_t> sector(std::max<std::uint32_t>(sector_size, sizeof(MasterBootRecord)));
  MasterBootRecord record;
  KELVORN_TRY(read_sector(device, 0, sector_size, sector.data()));
  std::memcpy(&record, sector.data(), sizeof record);
  if (record.boot_signature != kMbrBootSignature) return found;
  chain->has_table = true;
  chain->disk_signature = record.disk_signature;
  std::copy(std::begin(record.partition), std::end(record.partition), chain->primary);
  for (int i = 0; i < 4; ++i) {
    if (is_extended_type(record.partition[i].partition_type) && record.partition[i].sector_count != 0) {
      chain->extended_index = i;
      break;
    }
  }
  if (chain->extended_index < 0) return found;

  const MbrPartitionEntry& extended = chain->primary[chain->extended_index];
  std::uint64_t extended_start = extended.start_lba;
  std::uint64_t extended_end = std::min<std::uint64_t>(extended_start + extended.sector_count, disk_sectors);
  std::uint64_t ebr = extended_start;
  while (chain->links.size() < max_links && ebr >= extended_start && ebr < extended_end) {
    // Without this a link back to an earlier EBR would repeat until max_links is reached.
    bool visited = std::any_of(chain->links.begin(), chain->links.end(),
                               [&](const MbrChainLink& link) { return link.ebr_sector == ebr; });
    if (visited) break;
    KELVORN_TRY(read_sector(device, ebr, sector_size, sector.data()));
    std::memcpy(&record, sector.data(), sizeof record);
    if (record.boot_signature != kMbrBootSignature) break;
    chain->links.push_back({ebr, record.partition[0], record.partition[1]});
    const MbrPartitionEntry& next = record.partition[1];
    if (!is_extended_type(next.partition_type) || next.sector_count == 0) break;
    // Links count from the extended partition's start, not from the EBR that holds them: start
    // 1000 and link 500 give 1500. The loop condition checks the range before that sector is read.
    ebr = extended_start + next.start_lba;
  }
  return found;
}

}  // namespace kelvorn
