// SPDX-License-Identifier: GPL-3.0-or-later
// What the table reader and writer need to know of an open disk.
#pragma once

#include <cstdint>

#include "disk/disk.h"

namespace kelvorn {

struct TableDiskFacts {
  std::uint32_t sector_size = 512;
  std::uint64_t disk_sectors = 0;
  std::uint64_t bytes_per_track = 0;  // sectors per track x sector size: the gap before a logical partition
};

// From the geometry already read into `disk`, or from the device when none was
// read yet. False when the disk cannot tell, or its sector size is not a power
// of two of at least 512 bytes.
bool table_disk_facts(PhysicalDisk& disk, TableDiskFacts* facts);

// The layout entries an MBR with its EBR chain can hold: four primary entries
// and four per EBR.
constexpr int kMaxChainLinks = (kLayoutEntries - 4) / 4;

}  // namespace kelvorn
