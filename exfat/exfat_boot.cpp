// SPDX-License-Identifier: GPL-3.0-or-later
#include "exfat/exfat_boot.h"

#include <algorithm>
#include <cstring>

#include "exfat/exfat_checksums.h"
#include "exfat/exfat_records.h"
#include "base/le.h"

namespace kelvorn {

namespace {

// Builds the twelve-sector exFAT boot region in memory, and recovers the OEM parameters from an
// earlier one. The region is filled in order: boot sector, extended signatures, OEM parameters,
// and last the checksum, which depends on the sectors before it. An old region is believed only
// after its size, boot sector and checksum agree; the sector taken from it then has the length the
// builder accepts.
constexpr std::uint8_t kJumpBoot[3] = {0xEB, 0x76, 0x90};
constexpr char kFileSystemName[8] = {'E', 'X', 'F', 'A', 'T', ' ', ' ', ' '};
constexpr std::uint8_t kHalt = 0xF4;

ExfatBootSector boot_sector(const ExfatGeometry& g, std::uint32_t root_cluster, std::uint32_t serial,
                            std::uint8_t percent_in_use) {
  // Starts out zeroed, so a field not set below goes to the disk as zero.
  ExfatBootSector boot{};
  std::memcpy(boot.JumpBoot, kJumpBoot, sizeof kJumpBoot);
  std::memcpy(boot.FileSystemName, kFileSystemName, sizeof kFileSystemName);
  // The geometry holds this offset in bytes and the field wants sectors: 1048576 with a shift of 9
  // gives 2048.
  boot.PartitionOffset = g.partition_offset >> g.bytes_per_sector_shift;
  boot.VolumeLength = g.volume_length;
  boot.FatOffset = g.fat_offset;
  boot.FatLength = g.fat_length;
  boot.ClusterHeapOffset = g.cluster_heap_offset;
  boot.ClusterCount = g.cluster_count;
  boot.FirstClusterOfRootDirectory = root_cluster;
  boot.VolumeSerialNumber = serial;
  boot.FileSystemRevision = 0x0100;
  boot.VolumeFlags = 0;
  boot.BytesPerSectorShift = g.bytes_per_sector_shift;
  boot.SectorsPerClusterShift = g.sectors_per_cluster_shift;
  boot.NumberOfFats = 1;
  boot.DriveSelect = 0x80;
  boot.PercentInUse = percent_in_use;
  // Filled with the x86 halt instruction, so a machine that starts from this volume stops here.
  std::memset(boot.BootCode, kHalt, sizeof boot.BootCode);
  boot.BootSignature = 0xAA55;
  return boot;
}

bool is_exfat_boot_sector(const std::uint8_t* sector, std::uint32_t bytes_per_sector) {
  ExfatBootSector boot;
  std::memcpy(&boot, sector, sizeof boot);
  return std::memcmp(boot.FileSystemName, kFileSystemName, sizeof kFileSystemName) == 0 &&
         boot.BootSignature == 0xAA55 && (1u << boot.BytesPerSectorShift) == bytes_per_sector;
}

}  // namespace

std::uint32_t exfat_volume_serial(const ClockReading& now, std::uint64_t start_sector) {
  // Widened to 64 bits before the shift, which would overflow 32: half a second, 500000000,
  // becomes 32768.
  const std::uint64_t fraction = (std::uint64_t{now.nanoseconds} << 16) / 1000000000u;
  const std::uint64_t ticks = (static_cast<std::uint64_t>(now.seconds) << 16) + fraction;
  // Only the low 32 bits stay, so the time part repeats every 65536 seconds. At 1.5 seconds and
  // start sector 2048 the result is 98304 + 2048 = 100352.
  return static_cast<std::uint32_t>(ticks + start_sector);
}

std::vector<std::uint8_t> exfat_boot_region(const ExfatGeometry& geometry, std::uint32_t root_cluster, std::uint32_t serial,
                                            std::uint8_t percent_in_use, const std::vector<std::uint8_t>& oem) {
  const std::size_t bps = geometry.bytes_per_sector();
  std::vector<std::uint8_t> region(kExfatBootRegionSectors * bps, 0);
  const ExfatBootSector boot = boot_sector(geometry, root_cluster, serial, percent_in_use);
  std::memcpy(region.data(), &boot, sizeof boot);
  // The signature fills the last four bytes of each extended boot sector: with 512-byte sectors,
  // the first one's is at byte 1020.
  for (std::size_t sector = 1; sector <= 8; ++sector) store_le32(region.data() + (sector + 1) * bps - 4, 0xAA550000);
  if (oem.size() == bps) std::copy(oem.begin(), oem.end(), region.begin() + kExfatOemSector * bps);
  const std::uint32_t checksum = exfat_boot_checksum(region.data(), bps);
  // The checksum sector repeats the one value to its end, 128 times in 512 bytes.
  for (std::size_t at = kExfatChecksumSector * bps; at < region.size(); at += 4) store_le32(region.data() + at, checksum);
  return region;
}

std::vector<std::uint8_t> exfat_kept_oem_parameters(const std::vector<std::uint8_t>& region,
                                                    std::uint32_t bytes_per_sector) {
  // Must come first: the checks below read up to the checksum sector without testing the length
  // again.
  if (region.size() < kExfatBootRegionSectors * bytes_per_sector) return {};
  if (!is_exfat_boot_sector(region.data(), bytes_per_sector)) return {};
  const std::uint32_t checksum = exfat_boot_checksum(region.data(), bytes_per_sector);
  if (load_le32(region.data() + kExfatChecksumSector * bytes_per_sector) != checksum) return {};
  const std::uint8_t* oem = region.data() + kExfatOemSector * bytes_per_sector;
  bool any = false;
  for (std::size_t record = 0; record < kExfatOemParameters; ++record) {
    const std::uint8_t* guid = oem + record * sizeof(ExfatOemParameter);
    // A record counts as used when its first 16 bytes, the GUID, are not all zero. One such record
    // is enough to keep the whole sector, unused records included.
    any = any || std::any_of(guid, guid + 16, [](std::uint8_t b) { return b != 0; });
  }
  if (!any) return {};
  return std::vector<std::uint8_t>(oem, oem + bytes_per_sector);
}

}  // namespace kelvorn
