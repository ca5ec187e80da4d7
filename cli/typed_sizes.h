// SPDX-License-Identifier: GPL-3.0-or-later
// The sizes typed on the terminal when none were given and it can be asked:
// in cylinders, or in whole MB where the table lies on 1 MiB boundaries, as
// the desktops' sizes dialog takes them.
#pragma once

#include <cstdint>

#include "cli/terminal.h"
#include "job/job_host.h"

namespace kelvorn::cli {

// The request as the typing sees it: in MB where the request offers MB (one
// step of 1 MiB, the slots' MB as the sizes to start with, adding up to the
// room), else as it is.
SizesRequest typing_view(const SizesRequest& request);

// Asks for every size but the last on the terminal in the steps of `view`
// (typing_view), starting from `sizes`; an empty answer keeps the shown one.
// False when the input ends (like Cancel).
bool type_sizes(Terminal& terminal, const SizesRequest& view, std::int64_t sizes[kMaxPartitions]);

}  // namespace kelvorn::cli
