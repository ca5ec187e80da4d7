// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/typed_sizes.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "cli/command_line_sizes.h"
#include "cli/held_signals.h"
#include "cli/value_parsers.h"
#include "table/gpt_layout.h"
#include "ui/size_texts.h"

namespace kelvorn::cli {

// Offers a size request in the unit the user types and reads the answers. typing_view puts MB into
// the fields that otherwise hold cylinders, so type_sizes runs the same loop for both. It takes
// unit, row count and total from the view, while the answers go into `sizes`.
SizesRequest typing_view(const SizesRequest& request) {
  if (!request.in_mebibytes) return request;
  SizesRequest view = request;
  view.bytes_per_cylinder = static_cast<std::int32_t>(kMebibyte);
  for (int row = 0; row < kMaxPartitions; ++row) {
    // The MB are 64 bits wide and the view's sizes 32, so out-of-range values are clamped, not
    // wrapped.
    view.sizes[row] =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(request.mebibytes[row], 0, std::numeric_limits<std::int32_t>::max()));
  }
  return view;
}

bool type_sizes(Terminal& terminal, const SizesRequest& view, std::int64_t sizes[kMaxPartitions]) {
  const SignalsLetThrough asking;
  const SizeUnit unit{static_cast<std::uint32_t>(view.bytes_per_cylinder), view.in_mebibytes};
  const char* steps = unit.megabytes ? "MB" : "cylinders";
  std::int64_t total = 0;
  for (int row = 0; row < view.count; ++row) total += view.sizes[row];
  terminal.err << cylinder_totals_line(total, unit) << std::endl;
  // The last row is never asked for and its entry stays as it was; a single row asks nothing.
  for (int row = 0; row + 1 < view.count; ++row) {
    for (;;) {
      terminal.err << row_name(view, row) << " size in " << steps << " [" << sizes[row] << "]: " << std::flush;
      std::string line;
      // Answers taken before the input ended are already in `sizes`.
      if (!std::getline(terminal.in, line)) return false;
      std::int64_t value = 0;
      if (line.empty()) break;
      if (parse_count(line, 0x7FFFFFFF, &value)) {
        sizes[row] = value;
        break;
      }
      terminal.err << "A whole number of " << steps << ", please." << std::endl;
    }
  }
  return true;
}

}  // namespace kelvorn::cli
