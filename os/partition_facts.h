// SPDX-License-Identifier: GPL-3.0-or-later
// What the system knows of a partition of a disk before it is formatted: the
// filesystem on it, its label and where it is mounted, so that the warning
// can say what would be lost.
#pragma once

#include <string>

namespace kelvorn {

struct PartitionFacts {
  std::string filesystem;   // "vfat", "ext4"; empty when unknown
  std::string label;        // empty when none or unknown
  std::string mount_point;  // empty when not mounted
};

// Partition `number` (1 to 4 primary, 5 on logical) of the disk the system
// calls `kernel_name` ("sdb"), as the device database and the mount table
// show it. Empty facts where the system knows nothing (an image, no database).
PartitionFacts system_partition_facts(const std::string& kernel_name, int number);

}  // namespace kelvorn
