// SPDX-License-Identifier: GPL-3.0-or-later
// The drive layout that IOCTL_DISK_SET_DRIVE_LAYOUT_EX takes: the shapes of
// DRIVE_LAYOUT_INFORMATION_EX and PARTITION_INFORMATION_EX, with their field
// names and sizes (a 3504-byte record, of which 48 + 144 x PartitionCount
// bytes are sent), and the record made from a partition layout. Only the
// raw-disk requests (table/raw_disk_table.cpp) use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vector>

#include "table/gpt_writer.h"
#include "table/partition_layout.h"

namespace kelvorn {

constexpr std::uint32_t PARTITION_STYLE_MBR = 0;
constexpr std::uint32_t PARTITION_STYLE_GPT = 1;

struct PartitionInformationMbr {
  std::uint8_t PartitionType;
  std::uint8_t BootIndicator;
  std::uint8_t RecognizedPartition;
  std::uint8_t reserved0;
  std::uint32_t HiddenSectors;
  std::uint8_t PartitionId[16];
  std::uint8_t reserved1[88];  // the rest of the union (room for the GPT form)
};
static_assert(sizeof(PartitionInformationMbr) == 112);

// The GPT form of the entry's union.
struct PartitionInformationGpt {
  Guid PartitionType;
  Guid PartitionId;
  Le64 Attributes;
  Le16 Name[36];
};
static_assert(sizeof(PartitionInformationGpt) == sizeof(PartitionInformationMbr));

struct PartitionInformationEx {
  std::uint32_t PartitionStyle;
  std::uint32_t reserved0;
  std::int64_t StartingOffset;
  std::int64_t PartitionLength;
  std::uint32_t PartitionNumber;
  std::uint8_t RewritePartition;
  std::uint8_t IsServicePartition;
  std::uint8_t reserved1[2];
  PartitionInformationMbr Mbr;
};
static_assert(sizeof(PartitionInformationEx) == 144);
static_assert(offsetof(PartitionInformationEx, StartingOffset) == 8);
static_assert(offsetof(PartitionInformationEx, PartitionNumber) == 24);
static_assert(offsetof(PartitionInformationEx, Mbr) == 32);

struct DriveLayoutInformationEx {
  std::uint32_t PartitionStyle;
  std::uint32_t PartitionCount;
  std::uint32_t Signature;  // Mbr.Signature
  std::uint32_t CheckSum;   // Mbr.CheckSum
  std::uint8_t reserved[32];
  PartitionInformationEx PartitionEntry[kLayoutEntries];
};
static_assert(offsetof(DriveLayoutInformationEx, PartitionEntry) == 48);
static_assert(sizeof(DriveLayoutInformationEx) == 3504);

// The GPT form of the layout's union, from offset 8 (where Signature is).
struct DriveLayoutInformationGpt {
  Guid DiskId;
  Le64 StartingUsableOffset;
  Le64 UsableLength;
  Le32 MaxPartitionCount;
  std::uint8_t reserved[4];
};
static_assert(sizeof(DriveLayoutInformationGpt) == 40);

// Bytes of a layout request that carries `count` entries.
constexpr std::uint32_t layout_request_bytes(std::uint32_t count) { return 48 + 144 * count; }

// The request for `layout` with `signature`, in a record that starts zeroed;
// the bytes to send. Every entry has its partition number and
// RewritePartition set; a used one also its place, type, boot flag,
// RecognizedPartition (not for the extended partition and its links) and
// HiddenSectors: the track for the first and every logical partition, the
// offset in 512-byte units for the other primary entries, and for a link its
// offset in 512-byte units from the extended partition's. Zero when the
// layout has more entries than the record holds.
std::uint32_t drive_layout_request(const PartitionLayout& layout, std::uint32_t signature,
                                   DriveLayoutInformationEx* request);

// The request for a GPT of `partitions` (at most kLayoutEntries) on
// `geometry`, in a record that starts zeroed: the usable range and the disk's
// GUID, each entry's place, number, RewritePartition, type, GUID and name;
// the bytes to send. Zero when there are more partitions than the record holds.
std::uint32_t gpt_drive_layout_request(const GptGeometry& geometry, const Guid& disk_guid,
                                       const std::vector<GptPartition>& partitions, DriveLayoutInformationEx* request);

}  // namespace kelvorn
