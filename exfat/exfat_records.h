// SPDX-License-Identifier: GPL-3.0-or-later
// The exFAT on-disk records the writer puts down: the main boot sector and the
// 32-byte directory entries of a new volume, with the field names of the
// published exFAT format. Every multi-byte field is little-endian (Le16, Le32,
// Le64), so each record has the same bytes on any host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/le.h"

namespace kelvorn {

// Sector 0 of the volume (and sector 12, its backup); the rest of a sector
// larger than 512 bytes is zero.
struct ExfatBootSector {
  std::uint8_t JumpBoot[3];
  char FileSystemName[8];
  std::uint8_t MustBeZero[53];
  Le64 PartitionOffset;
  Le64 VolumeLength;
  // FatOffset and ClusterHeapOffset count sectors from the volume's start, not bytes: 128 at a
  // sector shift of 9 is byte 65536.
  Le32 FatOffset;
  Le32 FatLength;
  Le32 ClusterHeapOffset;
  Le32 ClusterCount;
  // Cluster numbers start at 2, as the first two FAT entries stand for no cluster, so valid ones
  // run up to ClusterCount + 1.
  Le32 FirstClusterOfRootDirectory;
  Le32 VolumeSerialNumber;
  Le16 FileSystemRevision;
  Le16 VolumeFlags;
  std::uint8_t BytesPerSectorShift;
  std::uint8_t SectorsPerClusterShift;
  std::uint8_t NumberOfFats;
  std::uint8_t DriveSelect;
  std::uint8_t PercentInUse;
  std::uint8_t Reserved[7];
  std::uint8_t BootCode[390];
  Le16 BootSignature;  // 0xAA55: the bytes 0x55 0xAA
};
// These asserts tie each listed field to its position on the disk: a reordered or resized field,
// or padding between them, stops the build instead of shifting the record.
static_assert(sizeof(ExfatBootSector) == 512);
static_assert(offsetof(ExfatBootSector, FileSystemName) == 3);
static_assert(offsetof(ExfatBootSector, MustBeZero) == 11);
static_assert(offsetof(ExfatBootSector, PartitionOffset) == 64);
static_assert(offsetof(ExfatBootSector, VolumeLength) == 72);
static_assert(offsetof(ExfatBootSector, FatOffset) == 80);
static_assert(offsetof(ExfatBootSector, FatLength) == 84);
static_assert(offsetof(ExfatBootSector, ClusterHeapOffset) == 88);
static_assert(offsetof(ExfatBootSector, ClusterCount) == 92);
static_assert(offsetof(ExfatBootSector, FirstClusterOfRootDirectory) == 96);
static_assert(offsetof(ExfatBootSector, VolumeSerialNumber) == 100);
static_assert(offsetof(ExfatBootSector, FileSystemRevision) == 104);
static_assert(offsetof(ExfatBootSector, VolumeFlags) == 106);
static_assert(offsetof(ExfatBootSector, BytesPerSectorShift) == 108);
static_assert(offsetof(ExfatBootSector, PercentInUse) == 112);
static_assert(offsetof(ExfatBootSector, BootCode) == 120);
static_assert(offsetof(ExfatBootSector, BootSignature) == 510);

// Byte positions of sector 0 the boot checksum skips: VolumeFlags and PercentInUse.
constexpr std::size_t kExfatVolumeFlagsAt = offsetof(ExfatBootSector, VolumeFlags);
// The two fields change while a volume is in use, and skipping them spares the checksum an update;
// VolumeFlags spans bytes 106 and 107, PercentInUse is byte 112.
constexpr std::size_t kExfatPercentInUseAt = offsetof(ExfatBootSector, PercentInUse);

// One record of the OEM parameters sector (ten of them, 480 bytes).
struct ExfatOemParameter {
  std::uint8_t ParametersGuid[16];
  std::uint8_t CustomDefined[32];
};
static_assert(sizeof(ExfatOemParameter) == 48);
constexpr std::size_t kExfatOemParameters = 10;

// Entry types (InUse set).
constexpr std::uint8_t kExfatInUse = 0x80;
// Each type is kExfatInUse plus a code, so clearing that one bit retires an entry without moving
// its neighbours: 0x85 becomes 0x05.
constexpr std::uint8_t kExfatTypeBitmap = 0x81;
constexpr std::uint8_t kExfatTypeUpcase = 0x82;
constexpr std::uint8_t kExfatTypeLabel = 0x83;
constexpr std::uint8_t kExfatTypeFile = 0x85;
// Bit 0x40 marks a secondary entry, which has meaning only within the set that a primary entry
// heads.
constexpr std::uint8_t kExfatTypeStream = 0xC0;
constexpr std::uint8_t kExfatTypeName = 0xC1;

// GeneralPrimaryFlags / GeneralSecondaryFlags.
constexpr std::uint8_t kExfatAllocationPossible = 0x01;
// Says the clusters are one contiguous run and the FAT is not to be consulted. The writer puts no
// chain in the FAT for files, so their stream entries depend on this flag.
constexpr std::uint8_t kExfatNoFatChain = 0x02;

// FileAttributes.
constexpr std::uint16_t kExfatReadOnly = 0x01;
constexpr std::uint16_t kExfatDirectory = 0x10;
constexpr std::uint16_t kExfatArchive = 0x20;

constexpr std::size_t kExfatEntryBytes = 32;
constexpr std::size_t kExfatLabelUnits = 11;
// 2 header bytes and 15 units of 2 bytes fill the 32; a name of 16 units takes two entries, one of
// 255 takes 17.
constexpr std::size_t kExfatNameUnitsPerEntry = 15;

struct ExfatBitmapEntry {
  std::uint8_t EntryType;
  std::uint8_t BitmapFlags;
  std::uint8_t Reserved[18];
  Le32 FirstCluster;
  Le64 DataLength;
};

struct ExfatUpcaseEntry {
  std::uint8_t EntryType;
  std::uint8_t Reserved1[3];
  Le32 TableChecksum;
  std::uint8_t Reserved2[12];
  Le32 FirstCluster;
  Le64 DataLength;
};

struct ExfatLabelEntry {
  std::uint8_t EntryType;
  std::uint8_t CharacterCount;
  Le16 VolumeLabel[kExfatLabelUnits];
  std::uint8_t Reserved[8];
};

struct ExfatFileEntry {
  std::uint8_t EntryType;
  // Counts the entries that follow this one in the set: a 20-unit name needs one stream and two
  // name entries, so 3.
  std::uint8_t SecondaryCount;
  // Sums the whole set except these two bytes, so it can be filled in only after the other fields
  // and entries are final.
  Le16 SetChecksum;
  Le16 FileAttributes;
  Le16 Reserved1;
  Le32 CreateTimestamp;
  Le32 LastModifiedTimestamp;
  Le32 LastAccessedTimestamp;
  // The timestamps step by 2 seconds; this adds 0 to 199 hundredths, so 1.5 seconds past the step
  // is 150.
  std::uint8_t Create10msIncrement;
  std::uint8_t LastModified10msIncrement;
  std::uint8_t CreateUtcOffset;
  std::uint8_t LastModifiedUtcOffset;
  std::uint8_t LastAccessedUtcOffset;
  std::uint8_t Reserved2[7];
};

struct ExfatStreamEntry {
  std::uint8_t EntryType;
  std::uint8_t GeneralSecondaryFlags;
  std::uint8_t Reserved1;
  // Counts UTF-16 units in a single byte, which is why a name ends at 255.
  std::uint8_t NameLength;
  // Taken from the up-cased name, so a lookup can reject a file without reading its name entries;
  // equal hashes still need a full comparison.
  Le16 NameHash;
  Le16 Reserved2;
  // Bytes from this length up to DataLength are allocated but read as zeros, which lets the writer
  // leave clusters past it untouched.
  Le64 ValidDataLength;
  Le32 Reserved3;
  Le32 FirstCluster;
  Le64 DataLength;
};

struct ExfatNameEntry {
  std::uint8_t EntryType;
  std::uint8_t GeneralSecondaryFlags;
  Le16 FileName[kExfatNameUnitsPerEntry];
};

static_assert(sizeof(ExfatBitmapEntry) == 32 && offsetof(ExfatBitmapEntry, FirstCluster) == 20 &&
              offsetof(ExfatBitmapEntry, DataLength) == 24);
static_assert(sizeof(ExfatUpcaseEntry) == 32 && offsetof(ExfatUpcaseEntry, TableChecksum) == 4 &&
              offsetof(ExfatUpcaseEntry, FirstCluster) == 20 && offsetof(ExfatUpcaseEntry, DataLength) == 24);
static_assert(sizeof(ExfatLabelEntry) == 32 && offsetof(ExfatLabelEntry, VolumeLabel) == 2);
static_assert(sizeof(ExfatFileEntry) == 32 && offsetof(ExfatFileEntry, FileAttributes) == 4 &&
              offsetof(ExfatFileEntry, CreateTimestamp) == 8 && offsetof(ExfatFileEntry, LastModifiedTimestamp) == 12 &&
              offsetof(ExfatFileEntry, LastAccessedTimestamp) == 16 &&
              offsetof(ExfatFileEntry, Create10msIncrement) == 20 && offsetof(ExfatFileEntry, CreateUtcOffset) == 22 &&
              offsetof(ExfatFileEntry, LastAccessedUtcOffset) == 24);
static_assert(sizeof(ExfatStreamEntry) == 32 && offsetof(ExfatStreamEntry, NameLength) == 3 &&
              offsetof(ExfatStreamEntry, NameHash) == 4 && offsetof(ExfatStreamEntry, ValidDataLength) == 8 &&
              offsetof(ExfatStreamEntry, FirstCluster) == 20 && offsetof(ExfatStreamEntry, DataLength) == 24);
static_assert(sizeof(ExfatNameEntry) == 32 && offsetof(ExfatNameEntry, FileName) == 2);

}  // namespace kelvorn
