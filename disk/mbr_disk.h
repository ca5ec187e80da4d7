// SPDX-License-Identifier: GPL-3.0-or-later
// What the table reader and writer need to know of an open disk, and the
// table writer of every disk that has no writer of its own: the MBR and its
// EBR chain written as sectors.
#pragma once

#include <cstdint>

#include "disk/disk.h"
#include "table/table_writer.h"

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

// Zeroes the headers of a GPT the new table replaces: sector 1 and the last
// sector, each only when it holds a GPT header.
bool disk_wipe_old_gpt(PhysicalDisk& disk);

// A table is never written under a mounted filesystem: every volume of a
// block device is unmounted first. False when one stays mounted.
bool release_disk_volumes(PhysicalDisk& disk);

// Writes only the table sectors: sector 0, which keeps its boot code, and one
// EBR sector in front of every logical partition. Before it writes the table
// sectors, every volume of the disk is let go of; the write fails if one stays
// mounted. create_disk zeroes old GPT headers (disk_wipe_old_gpt) before that.
class MbrTableWriter : public TableWriter {
 public:
  explicit MbrTableWriter(PhysicalDisk& disk) : disk_(disk) {}
  // The old GPT headers zeroed, then sector 0 with no partitions.
  bool create_disk(std::uint32_t signature) override;
  // The EBRs first, sector 0 last.
  bool set_layout(const PartitionLayout& layout, std::uint32_t signature) override;

 private:
  PhysicalDisk& disk_;
};

}  // namespace kelvorn
