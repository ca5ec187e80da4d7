// SPDX-License-Identifier: GPL-3.0-or-later
// The facts the warning before formatting shows: the disk, what is on it now
// and what the run makes of it. The job gathers them; a front end words them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "disk/plan.h"

namespace kelvorn {

// A partition on the disk now.
struct CurrentPartition {
  int number = 0;                // 1 to 4 primary, 5 on logical
  std::uint64_t bytes = 0;
  std::uint8_t table_type = 0;   // the MBR type code (0xEE: a GPT partition)
  std::string filesystem;        // as the system knows it ("vfat"); empty when it does not
  std::string label;
  std::string mount_point;       // empty when not mounted
  std::string type_name;         // a GPT partition's type ("Linux filesystem data"); empty for an MBR's
  bool operator==(const CurrentPartition&) const = default;
};

// A partition the run makes.
struct PlannedPartition {
  std::uint64_t bytes = 0;
  PartitionType type = kTypeFat32;
  std::string label;
  std::uint64_t offset = 0;  // its first byte on the disk
  std::string folder{};            // the folder whose files are copied onto it; empty for none
  std::uint64_t folder_bytes = 0;  // the bytes of its files (a file with several names counted once)
  std::uint64_t folder_files = 0;
  bool operator==(const PlannedPartition&) const = default;
};

struct FormatWarning {
  std::string text;          // the warning itself
  bool removable = true;     // false for a disk that is not removable
  std::uint64_t disk_size = 0;
  bool table_read = false;   // the disk's table could be read (else nothing is known of its partitions)
  std::vector<CurrentPartition> current;
  std::vector<PlannedPartition> planned;
  TableKind table = TableKind::Mbr;  // the kind of the new table
};

// The partitions of the MBR table (or the GPT behind its protective MBR) on `disk` now, with what the system knows of
// each (`table_read` false when the table cannot be read). Reads the disk.
void read_current_partitions(PhysicalDisk& disk, FormatWarning* warning);

// The partitions of the new table `layout` (laid out for `plan`), slot by slot.
std::vector<PlannedPartition> planned_partitions(const PartitionPlan& plan, const PartitionLayout& layout);

}  // namespace kelvorn
