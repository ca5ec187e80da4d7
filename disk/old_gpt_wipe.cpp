// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a GPT disk's table: the new MBR alone is not enough, as readers
// prefer the GPT headers when they find them. The primary header (sector 1)
// and the backup header (the last sector) are zeroed, each only when a GPT
// header is there; no other sector is read for this or written.
#include <cstring>
#include <vector>

#include "disk/disk.h"
#include "disk/mbr_disk.h"
#include "table/mbr.h"

namespace kelvorn {

namespace {

constexpr char kGptHeaderSignature[8] = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};

// Zeroes `sector` when it starts with a GPT header's signature.
bool wipe_if_gpt_header(DiskDevice& device, std::uint64_t sector, std::uint32_t sector_size) {
  std::vector<std::uint8_t> bytes(sector_size, 0);
  if (!read_sector(device, sector, sector_size, bytes.data())) return false;
  if (std::memcmp(bytes.data(), kGptHeaderSignature, sizeof kGptHeaderSignature) != 0) return true;
  std::fill(bytes.begin(), bytes.end(), 0);
  return write_sector(device, sector, sector_size, bytes.data());
}

}  // namespace

bool disk_wipe_old_gpt(PhysicalDisk& disk) {
  if (!disk.handle) return false;
  TableDiskFacts facts;
  if (!table_disk_facts(disk, &facts)) return false;
  if (facts.disk_sectors < 3) return true;
  return wipe_if_gpt_header(*disk.handle, 1, facts.sector_size) &&
         wipe_if_gpt_header(*disk.handle, facts.disk_sectors - 1, facts.sector_size);
}

}  // namespace kelvorn
