// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a GPT disk's table: the new MBR alone is not enough, as readers
// prefer the GPT headers when they find them. The primary header (sector 1)
// and the backup header (the last sector) are zeroed, each only when a GPT
// header is there; no other sector is read for this or written.
#include <cstring>
#include <vector>

#include "table/mbr.h"
#include "table/mbr_table.h"

namespace kelvorn {

namespace {

constexpr char kGptHeaderSignature[8] = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};

// Zeroes `sector` when it starts with a GPT header's signature.
Outcome wipe_if_gpt_header(DiskDevice& device, std::uint64_t sector, std::uint32_t sector_size) {
  std::vector<std::uint8_t> bytes(sector_size, 0);
  KELVORN_TRY(read_sector(device, sector, sector_size, bytes.data()));
  if (std::memcmp(bytes.data(), kGptHeaderSignature, sizeof kGptHeaderSignature) != 0) return {};
  std::fill(bytes.begin(), bytes.end(), 0);
  return write_sector(device, sector, sector_size, bytes.data());
}

}  // namespace

Outcome MbrTable::wipe_foreign(DiskDevice& device, const TableDisk& disk) const {
  if (disk.disk_sectors < 3) return {};
  KELVORN_TRY(wipe_if_gpt_header(device, 1, disk.sector_size));
  return wipe_if_gpt_header(device, disk.disk_sectors - 1, disk.sector_size);
}

}  // namespace kelvorn
