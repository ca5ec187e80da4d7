// SPDX-License-Identifier: GPL-3.0-or-later
// The records through which disks are described and partitioned: the shapes of
// DISK_GEOMETRY_EX and DRIVE_LAYOUT_INFORMATION_EX, with their field names and
// sizes, so that the request lengths the format job uses (40 bytes of geometry,
// a 3504-byte layout, 48 + 144 x PartitionCount bytes written) hold here too.
// These live in memory only; nothing here is an on-disk record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvorn {

enum MediaType : std::uint32_t {
  RemovableMedia = 11,
  FixedMedia = 12,
};

struct DiskGeometry {
  std::int64_t Cylinders;
  std::uint32_t MediaType;
  std::uint32_t TracksPerCylinder;
  std::uint32_t SectorsPerTrack;
  std::uint32_t BytesPerSector;
};
static_assert(sizeof(DiskGeometry) == 24);

struct DiskGeometryEx {
  DiskGeometry Geometry;
  std::int64_t DiskSize;
  std::uint8_t Data[8];
};
static_assert(sizeof(DiskGeometryEx) == 40);
static_assert(offsetof(DiskGeometryEx, DiskSize) == 24);

constexpr std::uint32_t PARTITION_STYLE_MBR = 0;
constexpr std::uint32_t PARTITION_STYLE_RAW = 2;  // a disk without a partition table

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

constexpr int kLayoutEntries = 24;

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

// Bytes of a layout request that carries `count` entries.
constexpr std::uint32_t layout_request_bytes(std::uint32_t count) { return 48 + 144 * count; }

}  // namespace kelvorn
