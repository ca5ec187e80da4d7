// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/seams.h"

namespace kelvorn {

RunContext read_run_context(const EnvironmentReader& variable) {
  RunContext context;
  context.source_date_epoch = parse_source_date_epoch(variable(kSourceDateEpochVariable));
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
