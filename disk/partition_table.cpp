// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/partition_table.h"

#include "table/mbr.h"

namespace kelvorn {

std::int32_t equal_split(std::int64_t cylinders, std::int32_t count) {
  return count > 0 ? static_cast<std::int32_t>(cylinders / count) : 0;
}

TablePlan table_plan(std::int32_t count, const std::uint8_t mbr_types[kMaxPartitions],
                     const std::int32_t cylinders[kMaxPartitions]) {
  TablePlan table;
  table.count = count;
  for (int k = 0; k < kMaxPartitions; ++k) {
    table.mbr_types[k] = mbr_types[k];
    table.cylinders[k] = cylinders[k];
  }
  return table;
}

}  // namespace kelvorn
