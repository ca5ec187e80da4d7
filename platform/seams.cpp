// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/seams.h"

namespace kelvorn {

// The test below is for presence, not value, so an epoch of 0 also fixes both seams; without an
// epoch they keep their defaults.
RunContext read_run_context(const EnvironmentReader& variable) {
  RunContext context;
  context.source_date_epoch = parse_source_date_epoch(variable(kSourceDateEpochVariable));
  if (context.source_date_epoch) {
    context.seams.clock = Clock::reproducible_at(*context.source_date_epoch);
    context.seams.uuids = UuidSource::reproducible_at(*context.source_date_epoch);
  }
  return context;
}

}  // namespace kelvorn
