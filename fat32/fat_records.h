// SPDX-License-Identifier: GPL-3.0-or-later
// The FAT32 on-disk records the formatter writes: the boot sector, the FSInfo
// sector and a 32-byte directory entry, with the field names of the published
// FAT format. Every multi-byte field is little-endian (Le16/Le32), so each
// record has the same bytes on any host and can be copied into a sector as it
// stands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/le.h"

namespace kelvorn {

// Sector 0 of a FAT32 volume (and its backup copy).
struct FatBootSector {
  std::uint8_t BS_jmpBoot[3];
  char BS_OEMName[8];
  Le16 BPB_BytsPerSec;
  std::uint8_t BPB_SecPerClus;
  Le16 BPB_RsvdSecCnt;
  std::uint8_t BPB_NumFATs;
  Le16 BPB_RootEntCnt;
  Le16 BPB_TotSec16;
  std::uint8_t BPB_Media;
  Le16 BPB_FATSz16;
  Le16 BPB_SecPerTrk;
  Le16 BPB_NumHeads;
  Le32 BPB_HiddSec;
  Le32 BPB_TotSec32;
  Le32 BPB_FATSz32;
  Le16 BPB_ExtFlags;
  Le16 BPB_FSVer;
  Le32 BPB_RootClus;
  Le16 BPB_FSInfo;
  Le16 BPB_BkBootSec;
  std::uint8_t BPB_Reserved[12];
  std::uint8_t BS_DrvNum;
  std::uint8_t BS_Reserved1;
  std::uint8_t BS_BootSig;
  Le32 BS_VolID;
  char BS_VolLab[11];
  char BS_FilSysType[8];
  std::uint8_t BS_BootCode[420];
  Le16 Signature_word;  // 0xAA55: the bytes 0x55 0xAA
};
static_assert(sizeof(FatBootSector) == 512);
static_assert(offsetof(FatBootSector, BS_OEMName) == 0x03);
static_assert(offsetof(FatBootSector, BPB_BytsPerSec) == 0x0B);
static_assert(offsetof(FatBootSector, BPB_SecPerClus) == 0x0D);
static_assert(offsetof(FatBootSector, BPB_TotSec16) == 0x13);
static_assert(offsetof(FatBootSector, BPB_Media) == 0x15);
static_assert(offsetof(FatBootSector, BPB_SecPerTrk) == 0x18);
static_assert(offsetof(FatBootSector, BPB_HiddSec) == 0x1C);
static_assert(offsetof(FatBootSector, BPB_TotSec32) == 0x20);
static_assert(offsetof(FatBootSector, BPB_FATSz32) == 0x24);
static_assert(offsetof(FatBootSector, BPB_RootClus) == 0x2C);
static_assert(offsetof(FatBootSector, BPB_FSInfo) == 0x30);
static_assert(offsetof(FatBootSector, BPB_BkBootSec) == 0x32);
static_assert(offsetof(FatBootSector, BS_DrvNum) == 0x40);
static_assert(offsetof(FatBootSector, BS_BootSig) == 0x42);
static_assert(offsetof(FatBootSector, BS_VolID) == 0x43);
static_assert(offsetof(FatBootSector, BS_VolLab) == 0x47);
static_assert(offsetof(FatBootSector, BS_FilSysType) == 0x52);
static_assert(offsetof(FatBootSector, BS_BootCode) == 0x5A);
static_assert(offsetof(FatBootSector, Signature_word) == 0x1FE);

// Sector 1: the free-cluster hint.
struct FatFsInfo {
  Le32 FSI_LeadSig;  // 0x41615252, "RRaA"
  std::uint8_t FSI_Reserved1[480];
  Le32 FSI_StrucSig;  // 0x61417272, "rrAa"
  Le32 FSI_Free_Count;
  Le32 FSI_Nxt_Free;
  std::uint8_t FSI_Reserved2[12];
  Le32 FSI_TrailSig;  // 0xAA550000: the bytes 0x00 0x00 0x55 0xAA
};
static_assert(sizeof(FatFsInfo) == 512);
static_assert(offsetof(FatFsInfo, FSI_StrucSig) == 0x1E4);
static_assert(offsetof(FatFsInfo, FSI_Free_Count) == 0x1E8);
static_assert(offsetof(FatFsInfo, FSI_Nxt_Free) == 0x1EC);
static_assert(offsetof(FatFsInfo, FSI_TrailSig) == 0x1FC);

constexpr std::uint32_t kFsInfoLeadSig = 0x41615252;
constexpr std::uint32_t kFsInfoStrucSig = 0x61417272;
constexpr std::uint32_t kFsInfoTrailSig = 0xAA550000;
constexpr std::uint16_t kBootSignature = 0xAA55;

// One 32-byte entry of a directory cluster.
struct FatDirEntry {
  char DIR_Name[11];
  std::uint8_t DIR_Attr;
  std::uint8_t DIR_NTRes;
  std::uint8_t DIR_CrtTimeTenth;
  Le16 DIR_CrtTime;
  Le16 DIR_CrtDate;
  Le16 DIR_LstAccDate;
  Le16 DIR_FstClusHI;
  Le16 DIR_WrtTime;
  Le16 DIR_WrtDate;
  Le16 DIR_FstClusLO;
  Le32 DIR_FileSize;
};
static_assert(sizeof(FatDirEntry) == 32);
static_assert(offsetof(FatDirEntry, DIR_Attr) == 0x0B);
static_assert(offsetof(FatDirEntry, DIR_CrtTime) == 0x0E);
static_assert(offsetof(FatDirEntry, DIR_CrtDate) == 0x10);
static_assert(offsetof(FatDirEntry, DIR_LstAccDate) == 0x12);
static_assert(offsetof(FatDirEntry, DIR_FstClusHI) == 0x14);
static_assert(offsetof(FatDirEntry, DIR_WrtTime) == 0x16);
static_assert(offsetof(FatDirEntry, DIR_WrtDate) == 0x18);
static_assert(offsetof(FatDirEntry, DIR_FstClusLO) == 0x1A);
static_assert(offsetof(FatDirEntry, DIR_FileSize) == 0x1C);

// One 32-byte long-name entry: 13 UTF-16 units of a long name, stored before
// the short entry it belongs to, last part first.
struct FatLongNameEntry {
  std::uint8_t LDIR_Ord;  // 1-based part number; 0x40 marks the last part
  std::uint8_t LDIR_Name1[10];
  std::uint8_t LDIR_Attr;  // kAttrLongName
  std::uint8_t LDIR_Type;
  std::uint8_t LDIR_Chksum;  // of the short entry's DIR_Name
  std::uint8_t LDIR_Name2[12];
  Le16 LDIR_FstClusLO;
  std::uint8_t LDIR_Name3[4];
};
static_assert(sizeof(FatLongNameEntry) == 32);
static_assert(offsetof(FatLongNameEntry, LDIR_Attr) == 0x0B);
static_assert(offsetof(FatLongNameEntry, LDIR_Chksum) == 0x0D);
static_assert(offsetof(FatLongNameEntry, LDIR_Name2) == 0x0E);
static_assert(offsetof(FatLongNameEntry, LDIR_FstClusLO) == 0x1A);
static_assert(offsetof(FatLongNameEntry, LDIR_Name3) == 0x1C);

constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr std::uint8_t kAttrVolumeId = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrArchive = 0x20;
constexpr std::uint8_t kAttrLongName = 0x0F;
constexpr std::uint8_t kLastLongEntry = 0x40;

}  // namespace kelvorn
