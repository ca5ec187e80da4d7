// SPDX-License-Identifier: GPL-3.0-or-later
// Byte ranges of a disk, kept apart and in order: start -> end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>

namespace kelvorn {

using ByteRanges = std::map<std::uint64_t, std::uint64_t>;

// Adds [start, end) to `ranges`, joining it with every range it meets or touches.
inline void add_range(ByteRanges& ranges, std::uint64_t start, std::uint64_t end) {
  auto next = ranges.lower_bound(start);
  if (next != ranges.begin() && std::prev(next)->second >= start) {
    --next;
    start = next->first;
    end = std::max(end, next->second);
    next = ranges.erase(next);
  }
  while (next != ranges.end() && next->first <= end) {
    end = std::max(end, next->second);
    next = ranges.erase(next);
  }
  ranges[start] = end;
}

}  // namespace kelvorn
