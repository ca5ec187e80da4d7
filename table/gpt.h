// SPDX-License-Identifier: GPL-3.0-or-later
// The GUID partition table on disk: the protective MBR in sector 0, the header
// in sector 1 and its partition entry array from sector 2, and their backup
// copies at the end of the disk (the array, then the header in the last sector).
//
// Sector numbers are logical blocks (LBAs) of the disk's own sector size; every
// field is little-endian. The header takes the first 92 bytes of its sector,
// the rest of which is zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/disk_device.h"
#include "base/le.h"
#include "table/guid.h"

namespace kelvorn {

// EBD0A0A2-B9E5-4433-87C0-68B6B72699C7: FAT32 and exFAT partitions (Windows
// gives a drive letter to this type only).
constexpr Guid kGptTypeBasicData = make_guid(0xEBD0A0A2, 0xB9E5, 0x4433, 0x87C0, 0x68B6B72699C7);
// 0FC63DAF-8483-4772-8E79-3D69D8477DE4: ext2 partitions.
constexpr Guid kGptTypeLinuxData = make_guid(0x0FC63DAF, 0x8483, 0x4772, 0x8E79, 0x3D69D8477DE4);

constexpr std::uint8_t kMbrTypeProtective = 0xEE;
constexpr std::uint64_t kGptSignature = 0x5452415020494645ull;  // "EFI PART"
constexpr std::uint32_t kGptRevision = 0x00010000;
constexpr std::uint32_t kGptEntries = 128;
constexpr std::uint32_t kGptEntrySize = 128;
constexpr std::uint32_t kGptArrayBytes = kGptEntries * kGptEntrySize;  // 16 KiB
constexpr int kGptNameUnits = 36;

struct GptHeader {
  Le64 Signature;
  Le32 Revision;
  Le32 HeaderSize;
  Le32 HeaderCRC32;
  Le32 Reserved;
  Le64 MyLBA;
  Le64 AlternateLBA;
  Le64 FirstUsableLBA;
  Le64 LastUsableLBA;
  Guid DiskGUID;
  Le64 PartitionEntryLBA;
  Le32 NumberOfPartitionEntries;
  Le32 SizeOfPartitionEntry;
  Le32 PartitionEntryArrayCRC32;
};
static_assert(sizeof(GptHeader) == 92);
static_assert(offsetof(GptHeader, HeaderCRC32) == 16);
static_assert(offsetof(GptHeader, MyLBA) == 24);
static_assert(offsetof(GptHeader, FirstUsableLBA) == 40);
static_assert(offsetof(GptHeader, DiskGUID) == 56);
static_assert(offsetof(GptHeader, PartitionEntryLBA) == 72);
static_assert(offsetof(GptHeader, PartitionEntryArrayCRC32) == 88);

struct GptEntry {
  Guid PartitionTypeGUID;  // all zero: an unused entry
  Guid UniquePartitionGUID;
  Le64 StartingLBA;
  Le64 EndingLBA;  // inclusive
  Le64 Attributes;
  Le16 PartitionName[kGptNameUnits];  // UTF-16, zero-padded
};
static_assert(sizeof(GptEntry) == kGptEntrySize);
static_assert(offsetof(GptEntry, StartingLBA) == 32);
static_assert(offsetof(GptEntry, Attributes) == 48);
static_assert(offsetof(GptEntry, PartitionName) == 56);

// The CRC-32 of the header and of the entry array (the IEEE polynomial, as zlib computes it).
std::uint32_t gpt_crc32(const void* data, std::size_t length);

// The header's CRC: over its HeaderSize bytes with HeaderCRC32 taken as 0.
std::uint32_t gpt_header_crc(const GptHeader& header);

// Sectors one entry array takes on a disk of `sector_size`-byte sectors.
constexpr std::uint64_t gpt_array_sectors(std::uint32_t sector_size) {
  return (kGptArrayBytes + sector_size - 1) / sector_size;
}

// The table as found: the primary header and its used entries (by index).
struct GptTable {
  bool found = false;  // a primary header whose CRCs match
  GptHeader header{};
  std::vector<std::pair<std::uint32_t, GptEntry>> used;
};

// The name of a partition type: "Microsoft basic data", "Linux filesystem
// data", or "GPT partition" for any other.
const char* gpt_type_name(const Guid& type);

// Reads the primary header (sector 1) and its entry array; found stays false
// when the header's signature, size or either CRC does not hold. Fails only
// when a read fails.
Result<GptTable> read_gpt(DiskDevice& device, std::uint32_t sector_size);

}  // namespace kelvorn
