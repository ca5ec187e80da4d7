// SPDX-License-Identifier: GPL-3.0-or-later
// The plan as a partition table asks for it: the equal split of the disk's
// cylinders. The layout itself is the table driver's (table/table_driver.h).
#pragma once

#include <cstdint>

#include "disk/plan.h"
#include "table/mbr_layout.h"
#include "table/table_driver.h"

namespace kelvorn {

static_assert(kMaxPartitions == kMaxLayoutPartitions);

// Cylinders / count as a 32-bit number; 0 when count is not positive.
std::int32_t equal_split(std::int64_t cylinders, std::int32_t count);

}  // namespace kelvorn
