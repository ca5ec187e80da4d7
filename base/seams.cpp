// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/seams.h"

#include "base/printable.h"

namespace kelvorn {

RunContext read_run_context(const EnvironmentReader& variable) {
  RunContext context;
  const char* epoch = variable(kSourceDateEpochVariable);
  if (!parse_source_date_epoch(epoch, &context.source_date_epoch)) {
    context.problem = std::string(kSourceDateEpochVariable) + " is '" + printable(epoch) +
                      "', not a whole number of seconds since 1970-01-01 00:00 UTC (or empty)";
  }
  if (context.source_date_epoch) {
    context.seams.clock = Clock::reproducible_at(*context.source_date_epoch);
    context.seams.uuids = UuidSource::reproducible_at(*context.source_date_epoch);
  }
  const auto text = [&variable](const char* name) {
    const char* value = variable(name);
    return std::string(value ? value : "");
  };
  context.image_folder = text(kImageDirVariable);
  context.udisks_loops = text(kUdisksLoopsVariable);
  return context;
}

}  // namespace kelvorn
