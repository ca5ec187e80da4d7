// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/seams.h"

#include "base/printable.h"

namespace kelvorn {

// Turns environment variables into the settings a run starts with. An accepted epoch sets both the
// clock and the UUID source, so they share one moment. A rejected one only fills problem and
// reading goes on, so a caller has to look at problem first.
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
  // Unset becomes an empty string, so unset and empty count the same below.
  const auto text = [&variable](const char* name) {
    const char* value = variable(name);
    return std::string(value ? value : "");
  };
#ifdef _WIN32
  if (const std::string local = text("LOCALAPPDATA"); !local.empty()) context.seams.state_folder = local + "\\kelvorn";
#else
  // As the XDG convention asks: a value that is not an absolute path is ignored.
  const std::string state = text("XDG_STATE_HOME"), home = text("HOME");
  // "/s" gives "/s/kelvorn"; a relative "s" falls through to HOME.
  if (!state.empty() && state[0] == '/') {
    context.seams.state_folder = state + "/kelvorn";
  } else if (!home.empty()) {
    context.seams.state_folder = home + "/.local/state/kelvorn";
  }
#endif
  context.image_folder = text(kImageDirVariable);
  context.udisks_loops = text(kUdisksLoopsVariable);
  return context;
}

}  // namespace kelvorn
