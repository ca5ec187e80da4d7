// SPDX-License-Identifier: GPL-3.0-or-later
// The partitions a table on a disk stands for, numbered as a system numbers
// their devices: an MBR's primaries 1 to 4 by entry, its logical partitions
// from 5 on in chain order; a GPT's entry k as partition k + 1.
#pragma once

#include <cstdint>
#include <vector>

#include "base/disk_device.h"

namespace kelvorn {

// One partition, in 512-byte units whatever the disk's sectors.
struct NumberedPartition {
  int number = 0;
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  bool operator==(const NumberedPartition&) const = default;
};

// The partitions of the table on `disk`, sorted by number: the GPT behind a
// protective MBR, else the MBR table, whose extended partition is a stub of
// max(2, one sector) units. False when the disk holds neither.
bool table_partitions(DiskDevice& disk, std::vector<NumberedPartition>* partitions);

}  // namespace kelvorn
