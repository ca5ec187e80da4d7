// SPDX-License-Identifier: GPL-3.0-or-later
// The MBR partition table on disk: the master boot record in sector 0 and the
// chain of extended boot records (EBRs) inside an extended partition.
//
// Sector numbers are in the disk's own logical sectors. The records occupy the
// first 512 bytes of their sector, whatever the sector size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/disk_device.h"
#include "base/le.h"

namespace kelvorn {

constexpr std::uint8_t kMbrTypeEmpty = 0x00;
constexpr std::uint8_t kMbrTypeExtended = 0x05;
constexpr std::uint8_t kMbrTypeFat32Lba = 0x0B;
constexpr std::uint8_t kMbrTypeLinux = 0x83;
constexpr std::uint16_t kMbrBootSignature = 0xAA55;  // bytes 0x55 0xAA

// Extended partition types: CHS (0x05), LBA (0x0F) and Linux (0x85).
inline bool is_extended_type(std::uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

struct MbrPartitionEntry {
  std::uint8_t boot_indicator;
  std::uint8_t start_chs[3];
  std::uint8_t partition_type;
  std::uint8_t end_chs[3];
  Le32 start_lba;     // first sector: from the disk's start (MBR), from the EBR (logical), from the extended start (link)
  Le32 sector_count;
};
static_assert(sizeof(MbrPartitionEntry) == 16);

// Sector 0 of the disk; an EBR has the same shape with an unused head.
struct MasterBootRecord {
  std::uint8_t boot_code[440];
  Le32 disk_signature;
  Le16 reserved;
  MbrPartitionEntry partition[4];
  Le16 boot_signature;
};
static_assert(sizeof(MasterBootRecord) == 512);
static_assert(offsetof(MasterBootRecord, disk_signature) == 440);
static_assert(offsetof(MasterBootRecord, partition) == 446);
static_assert(offsetof(MasterBootRecord, boot_signature) == 510);

// The CHS address of a sector on the 255-head, 63-sector geometry, saturated at
// cylinder 1023, head 254, sector 63 where the sector lies beyond.
void lba_to_chs(std::uint64_t lba, std::uint8_t chs[3]);
// An entry for `count` sectors from `first` (relative as the record says), with
// CHS fields from the absolute sectors.
MbrPartitionEntry make_mbr_entry(std::uint8_t type, std::uint32_t first, std::uint32_t count,
                                 std::uint64_t absolute_first);

// The table as found on disk.
struct MbrChainLink {
  std::uint64_t ebr_sector = 0;   // where this EBR lies
  MbrPartitionEntry logical{};    // its first entry (start relative to the EBR)
  MbrPartitionEntry next{};       // its second entry (start relative to the extended partition)
};

struct MbrChain {
  bool has_table = false;         // sector 0 ends with 0x55 0xAA
  std::uint32_t disk_signature = 0;
  MbrPartitionEntry primary[4]{};
  int extended_index = -1;        // the primary entry of the extended partition, or -1
  std::vector<MbrChainLink> links;  // the EBRs, in chain order
};

// Reads sector 0 and follows the EBR chain, at most `max_links` EBRs; the chain
// ends at an EBR without 0x55 0xAA, at one outside the extended partition or the
// disk, or at one already visited. Fails only when a read fails.
Result<MbrChain> read_mbr_chain(DiskDevice& device, std::uint32_t sector_size, std::uint64_t disk_sectors,
                                std::size_t max_links);

// Reads or writes one whole sector; a short transfer fails.
Outcome read_sector(DiskDevice& device, std::uint64_t sector, std::uint32_t sector_size, void* buffer);
Outcome write_sector(DiskDevice& device, std::uint64_t sector, std::uint32_t sector_size, const void* buffer);

}  // namespace kelvorn
