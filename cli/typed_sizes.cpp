// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/typed_sizes.h"

#include <istream>
#include <ostream>
#include <string>

#include "base/size_text.h"
#include "cli/command_line_sizes.h"
#include "cli/held_signals.h"
#include "cli/value_parsers.h"

namespace kelvorn::cli {

bool type_sizes(Terminal& terminal, const SizesRequest& request, std::int64_t sizes[kMaxPartitions]) {
  const SignalsLetThrough asking;
  auto bpc = static_cast<std::uint32_t>(request.bytes_per_cylinder);
  std::int64_t total = 0;
  for (int row = 0; row < request.count; ++row) total += request.sizes[row];
  terminal.err << total << " Cylinders, 1 Cylinder = " << size_text(bpc) << std::endl;
  for (int row = 0; row + 1 < request.count; ++row) {
    for (;;) {
      terminal.err << row_name(request, row) << " size in cylinders [" << sizes[row] << "]: " << std::flush;
      std::string line;
      if (!std::getline(terminal.in, line)) return false;
      std::int64_t value = 0;
      if (line.empty()) break;
      if (parse_count(line, 0x7FFFFFFF, &value)) {
        sizes[row] = value;
        break;
      }
      terminal.err << "A whole number of cylinders, please." << std::endl;
    }
  }
  return true;
}

}  // namespace kelvorn::cli
