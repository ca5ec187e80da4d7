// SPDX-License-Identifier: GPL-3.0-or-later
// Every refusal that the plan and the disk decide, made before the first write
// to the disk, so that a refused run leaves the disk as it found it.
#pragma once

#include <cstdint>
#include <string>

#include "job/disk_layout_types.h"
#include "job/plan.h"

namespace kelvorn {

// The layout fits the disk (check_layout_fits), and each planned partition is
// one its formatter can make (the FAT32 sector count and layout, the ext2
// geometry and table placement, computed without the disk). Empty when all
// pass; else the message: the layout's reason, or the formatter's own message
// with the partition and what does not fit on the next line.
std::string check_before_write(const PartitionPlan& plan, const std::uint8_t mbr_types[kMaxPartitions],
                               const std::int32_t cylinders[kMaxPartitions], const DiskGeometryEx& geometry);

}  // namespace kelvorn
