// SPDX-License-Identifier: GPL-3.0-or-later
// What a run stamps into what it writes, passed in rather than found: the
// clock and the UUID source. main() builds them from the environment once
// (read_run_context); tests pass fixed ones.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/stopwatch.h"
#include "base/uuid.h"

namespace kelvorn {

// The folder whose disk image files stand in for the machine's disks (image mode).
constexpr const char* kImageDirVariable = "KELVORN_IMAGE_DIR";

// Loop devices the udisks2 service's disks include although they have no drive:
// the seam through which tests offer a loop device over an image of their own.
constexpr const char* kUdisksLoopsVariable = "KELVORN_UDISKS_LOOPS";

struct Seams {
  Clock clock;        // the times of the file systems
  UuidSource uuids;   // the file systems' UUIDs and the disk signature
  // The program's folder in the user's state ($XDG_STATE_HOME/kelvorn, by
  // default ~/.local/state/kelvorn; %LOCALAPPDATA%\kelvorn on Windows), where
  // a capacity check keeps the blocks it probes until they are back on the
  // disk; empty: they are kept in memory only.
  std::string state_folder;
  // The run's elapsed time, for its speed and time left.
  Stopwatch stopwatch{};
};

// The program's view of its environment, read once in main().
struct RunContext {
  Seams seams;
  // SOURCE_DATE_EPOCH: then the clock reads this moment, local time is UTC,
  // the UUIDs are derived from it, and no copied time is later.
  std::optional<std::int64_t> source_date_epoch;
  // KELVORN_IMAGE_DIR: the folder whose disk image files are the disks (image
  // mode); empty for the machine's disks.
  std::string image_folder;
  // KELVORN_UDISKS_LOOPS: loop devices the udisks2 service's disks include
  // although they have no drive ("loop3,loop7"); empty in normal use.
  std::string udisks_loops;
  // Why the environment cannot be run with (a SOURCE_DATE_EPOCH that names
  // no moment): main() stops with it before anything is written. Empty when
  // it can.
  std::string problem;
};

// Reads the value of an environment variable, null when it is not set (std::getenv).
using EnvironmentReader = std::function<const char*(const char* name)>;

RunContext read_run_context(const EnvironmentReader& variable);

}  // namespace kelvorn
