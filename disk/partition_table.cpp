// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/partition_table.h"

namespace kelvorn {

// The remainder is dropped: 1000 cylinders in 3 parts give 333 each and leave one over. Fewer
// cylinders than parts give 0, which check_layout_fits refuses.
std::int32_t equal_split(std::int64_t cylinders, std::int32_t count) {
  return count > 0 ? static_cast<std::int32_t>(cylinders / count) : 0;
}

}  // namespace kelvorn
