// SPDX-License-Identifier: GPL-3.0-or-later
// What a run stamps into what it writes, passed in rather than found: the
// clock and the UUID source. main() builds them from the environment once
// (read_run_context); tests pass fixed ones.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/uuid.h"

namespace kelvorn {

struct Seams {
  Clock clock;        // the times of the file systems
  UuidSource uuids;   // the file systems' UUIDs and the disk signature
};

// The program's view of its environment, read once in main().
struct RunContext {
  Seams seams;
  // SOURCE_DATE_EPOCH: then the clock reads this moment, local time is UTC,
  // the UUIDs are derived from it, and no copied time is later.
  std::optional<std::int64_t> source_date_epoch;
};

// Reads the value of an environment variable, null when it is not set (std::getenv).
using EnvironmentReader = std::function<const char*(const char* name)>;

RunContext read_run_context(const EnvironmentReader& variable);

}  // namespace kelvorn
