// SPDX-License-Identifier: GPL-3.0-or-later
// A GUID partition table computed as the bytes it puts on disk: the backup
// entry array and header at the end of the disk, and the protective MBR, the
// primary header and the primary array from sector 0. The GPT driver
// (table/gpt_table.h) has them written, the backup first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/disk_device.h"
#include "table/gpt.h"
#include "table/gpt_layout.h"

namespace kelvorn {

struct GptPartition {
  Guid type;
  Guid unique;
  GptSpan span;
  std::string name;  // UTF-8; stored as UTF-16, cut to 36 units
};

// The table's bytes: sectors 0 to FirstUsableLBA - 1, and the backup array
// with the backup header after it, from `backup_sector` to the last sector.
struct GptImage {
  std::vector<std::uint8_t> primary;
  std::uint64_t backup_sector = 0;
  std::vector<std::uint8_t> backup;
};

// The protective MBR: one record of type 0xEE from sector 1 over the disk (at
// most 2^32 - 1 sectors), 0x55 0xAA; everything else zero.
void put_protective_mbr(const GptGeometry& geometry, std::uint8_t* sector);

// The name as a partition entry holds it: UTF-16, at most 36 units (a
// character is never split), zero-padded. Bytes that are not UTF-8 stay one
// unit each.
void put_partition_name(const std::string& name, Le16 (&units)[kGptNameUnits]);

// Entries 0 to partitions.size() - 1 in order, the rest unused.
GptImage build_gpt(const GptGeometry& geometry, const Guid& disk_guid, const std::vector<GptPartition>& partitions);

}  // namespace kelvorn
