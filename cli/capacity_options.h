// SPDX-License-Identifier: GPL-3.0-or-later
// The capacity check on the command line: --no-capacity-check and
// --fit-real-size over the stored setting, and the advice below a refusal.
#pragma once

#include <string>

#include "cli/arguments.h"
#include "job/job_host.h"
#include "disk/plan.h"

namespace kelvorn::cli {

constexpr Option kNoCapacityCheckOption = {"--no-capacity-check", nullptr,
                                           "do not check a block device's real capacity before the table"};
constexpr Option kFitRealSizeOption = {"--fit-real-size", nullptr,
                                       "on a disk that holds less than it reports, use only its real capacity"};

// The run's capacity check: off with --no-capacity-check or the stored
// setting off, fitted with --fit-real-size, refusing otherwise. False, with
// *error, when both options are given.
bool read_capacity_options(const ParsedArguments& parsed, SettingsStore& store, CapacityCheck* check,
                           std::string* error);

// The line below "Disk N reports X GB but holds only Y GB!" on the command line.
std::string cli_real_size_advice(const std::string& real);

}  // namespace kelvorn::cli
