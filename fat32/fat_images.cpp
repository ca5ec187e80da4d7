// SPDX-License-Identifier: GPL-3.0-or-later
// Step 2b of a FAT32 format: every structure the writer puts on the disk, built
// in memory: boot sector, FAT image, root directory cluster, FSInfo sector and
// a blank sector.
#include <cstring>
#include <new>

#include "fat32/fat_formatter.h"
#include "base/clock.h"

namespace kelvorn {

namespace {

// Builds the on-disk structures of an empty FAT32 volume in memory. fat_setup_tables drops old
// buffers, has fat_compute_layout settle the sector and cluster counts, then calls the build
// functions, which read those counts from the same FatFormatter. The FAT image and root directory
// made here are a starting state: fat_place_content later extends the chains, replaces the root
// folder and updates the FSInfo counts. fat_timestamp and fat_set_entry also serve that placement.
constexpr std::uint8_t kJump[3] = {0xEB, 0x58, 0x90};
constexpr char kOemName[8] = {'m', 'k', 'd', 'o', 's', 'f', 's', '\0'};
constexpr char kFileSystemType[8] = {'F', 'A', 'T', '3', '2', ' ', ' ', ' '};
constexpr std::uint8_t kExtendedBootSignature = 0x29;

// Loaded at 0x7C00, the program prints the message at 0x7C77 through the BIOS
// teletype service, waits for a key and hands over to the next boot device.
constexpr std::uint8_t kBootProgram[29] = {0x0E, 0x1F, 0xBE, 0x77, 0x7C, 0xAC, 0x22, 0xC0, 0x74, 0x0B,
                                           0x56, 0xB4, 0x0E, 0xBB, 0x07, 0x00, 0xCD, 0x10, 0x5E, 0xEB,
                                           0xF0, 0x32, 0xE4, 0xCD, 0x16, 0xCD, 0x19, 0xEB, 0xFE};
constexpr char kBootMessage[] =
    "This is not a bootable disk.  Please insert a bootable floppy and\r\n"
    "press any key to try again ... \r\n";
static_assert(sizeof kBootProgram + sizeof kBootMessage <= sizeof FatBootSector::BS_BootCode);
// 0x5A is where the boot code starts in the sector and the program is 29 (0x1D) bytes, so the
// message starts at 0x77. Changing the program's length moves the message, and the address inside
// the program has to follow.
static_assert(0x5A + sizeof kBootProgram == 0x77, "the program addresses the message at 0x7C77");

constexpr char kBlankLabel[11] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
// What the boot sector of a volume without a label carries: eleven spaces there
// read as an invalid label to the checkers, which would "repair" it to this.
constexpr char kNoNameLabel[11] = {'N', 'O', ' ', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' '};

// Blank means eleven spaces, as fat_format_label pads an empty label. An all-NUL label does not
// match and would be written as a name.
bool is_blank_label(const char* label) { return std::memcmp(label, kBlankLabel, sizeof kBlankLabel) == 0; }

void build_boot_sector(FatFormatter& fat) {
  FatBootSector& b = fat.boot_sector;
  b = FatBootSector{};
  std::memcpy(b.BS_jmpBoot, kJump, sizeof kJump);
  std::memcpy(b.BS_OEMName, kOemName, sizeof kOemName);
  b.BPB_BytsPerSec = static_cast<std::uint16_t>(fat.bytes_per_sector);
  b.BPB_SecPerClus = fat.sectors_per_cluster;
  b.BPB_RsvdSecCnt = static_cast<std::uint16_t>(fat.reserved_sectors);
  b.BPB_NumFATs = static_cast<std::uint8_t>(fat.fat_count);
  // FAT32 keeps its root folder in a cluster chain and its FAT size in BPB_FATSz32, so this count
  // and BPB_FATSz16 stay 0.
  b.BPB_RootEntCnt = 0;
  const bool small = fat.total_sectors < 65536;
  b.BPB_TotSec16 = small ? static_cast<std::uint16_t>(fat.total_sectors) : std::uint16_t{0};
  b.BPB_Media = fat.media;
  b.BPB_FATSz16 = 0;
  b.BPB_SecPerTrk = fat.sectors_per_track;
  b.BPB_NumHeads = fat.heads;
  b.BPB_HiddSec = fat.hidden_sectors;
  b.BPB_TotSec32 = small ? 0u : static_cast<std::uint32_t>(fat.total_sectors);
  b.BPB_FATSz32 = fat.fat_sectors;
  b.BPB_ExtFlags = 0;  // the FATs are mirrored
  b.BPB_FSVer = 0;
  b.BPB_RootClus = fat.root_cluster;
  b.BPB_FSInfo = fat.info_sector;
  b.BPB_BkBootSec = fat.backup_boot_sector;
  b.BS_DrvNum = 0x00;
  b.BS_BootSig = kExtendedBootSignature;
  b.BS_VolID = fat.volume_id;
  std::memcpy(b.BS_VolLab, is_blank_label(fat.volume_label) ? kNoNameLabel : fat.volume_label, sizeof b.BS_VolLab);
  std::memcpy(b.BS_FilSysType, kFileSystemType, sizeof kFileSystemType);
  std::memcpy(b.BS_BootCode, kBootProgram, sizeof kBootProgram);
  std::memcpy(b.BS_BootCode + sizeof kBootProgram, kBootMessage, sizeof kBootMessage);  // with its NUL
  b.Signature_word = kBootSignature;
}

void build_fat_image(FatFormatter& fat) {
  // Fresh memory, so that every byte is calloc's zero whatever the image held before.
  fat.fat_image = FatImageBytes(std::size_t{fat.fat_sectors} * static_cast<std::size_t>(fat.bytes_per_sector));
  fat.fat_image_used = 0;
  fat_set_entry(fat, 0, 0xFFFFFFFF);
  fat_set_entry(fat, 1, 0xFFFFFFFF);
  fat.fat_image[0] = fat.media;
  fat_set_entry(fat, fat.root_cluster, 0x0FFFFFF8);  // end of chain: the root's only cluster
}

void build_root_dir(FatFormatter& fat) {
  fat.root_dir.assign(std::size_t{fat.sectors_per_cluster} * static_cast<std::size_t>(fat.bytes_per_sector),
                      0);
  // Leaves the first byte 0, by which fat_folder_image knows there is no label entry.
  if (is_blank_label(fat.volume_label)) return;
  std::uint16_t time = 0, date = 0;
  fat_timestamp(fat.clock, fat.create_time, &time, &date);
  FatDirEntry entry{};
  std::memcpy(entry.DIR_Name, fat.volume_label, sizeof entry.DIR_Name);
  entry.DIR_Attr = kAttrVolumeId;
  entry.DIR_CrtTime = time;
  entry.DIR_CrtDate = date;
  entry.DIR_LstAccDate = date;
  entry.DIR_WrtTime = time;
  entry.DIR_WrtDate = date;
  std::memcpy(fat.root_dir.data(), &entry, sizeof entry);
}

void build_info_sector(FatFormatter& fat) {
  FatFsInfo& info = fat.info_sector_image;
  info = FatFsInfo{};
  info.FSI_LeadSig = kFsInfoLeadSig;
  info.FSI_StrucSig = kFsInfoStrucSig;
  info.FSI_Free_Count = fat.cluster_count - 1;  // every cluster but the root's
  info.FSI_Nxt_Free = 2;
  info.FSI_TrailSig = kFsInfoTrailSig;
}

}  // namespace

// Packs time as seconds / 2, minutes and hours from the low bits up, and date as day, month and
// years since 1980. 1980-01-01 00:00:00 gives time 0 and date 33 (1 + 32); 2107-12-31 23:59:58
// gives 49021 and 65439, so both ends fit 16 bits.
void fat_timestamp(const Clock& clock, std::int64_t seconds, std::uint16_t* time, std::uint16_t* date) {
  std::tm local{};
  const bool known = clock.local_time(seconds, &local);
  const int year = local.tm_year + 1900;
  if (!known || year < 1980) {
    local = std::tm{};  // 1980-01-01 00:00:00
    local.tm_year = 80;
    local.tm_mday = 1;
  } else if (year > 2107) {
    local = std::tm{};  // 2107-12-31 23:59:58
    local.tm_year = 207;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
  }
  *time = static_cast<std::uint16_t>(local.tm_sec / 2 + local.tm_min * 32 + local.tm_hour * 2048);
  *date = static_cast<std::uint16_t>(local.tm_mday + (local.tm_mon + 1) * 32 + (local.tm_year - 80) * 512);
}

void fat_set_entry(FatFormatter& fat, std::uint32_t cluster, std::uint32_t value) {
  const std::size_t at = std::size_t{4} * cluster;
  store_le32(fat.fat_image.data() + at, value & 0x0FFFFFFF);
  if ((value & 0x0FFFFFFF) != 0 && at + 4 > fat.fat_image_used) fat.fat_image_used = at + 4;
}

void fat_release_buffers(FatFormatter& fat) {
  FatImageBytes().swap(fat.fat_image);
  fat.fat_image_used = 0;
  std::vector<std::uint8_t>().swap(fat.root_dir);
  std::vector<std::uint8_t>().swap(fat.blank_sector);
}

bool fat_setup_tables(FatFormatter& fat) {
  fat_release_buffers(fat);
  return fat_compute_layout(fat) && fat_build_images(fat);
}

bool fat_build_images(FatFormatter& fat) {
  fat_release_buffers(fat);
  try {
    build_boot_sector(fat);
    build_fat_image(fat);
    build_root_dir(fat);
    build_info_sector(fat);
    fat.blank_sector.assign(static_cast<std::size_t>(fat.bytes_per_sector), 0);
  } catch (const std::bad_alloc&) {
    fat_release_buffers(fat);
    return false;
  }
  return true;
}

}  // namespace kelvorn
