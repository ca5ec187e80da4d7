// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes typed on the terminal when none were given and it can be asked.
#pragma once

#include <cstdint>

#include "cli/terminal.h"
#include "job/job_host.h"

namespace kelvorn::cli {

// Asks for every size but the last on the terminal, starting from `sizes`; an
// empty answer keeps the shown one. False when the input ends (like Cancel).
bool type_sizes(Terminal& terminal, const SizesRequest& request, std::int64_t sizes[kMaxPartitions]);

}  // namespace kelvorn::cli
