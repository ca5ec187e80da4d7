// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli format on several disks in one call: the same plan on every
// disk, one warning for them all, one run per disk at the same time.
#pragma once

#include "cli/format_request.h"
#include "cli/terminal.h"

namespace kelvorn::cli {

// Every disk is checked by its own run (opened, locked, measured, the plan's
// sizes fitted); a disk refused there, or before, is left untouched while the
// others go on. The disks that passed are listed in one warning; on yes their
// runs format them side by side, each on its own thread, reporting a line per
// disk, and a summary table follows. Exit status 0 when every disk was
// formatted, 1 when any was refused or failed, 2 for arguments naming one disk
// twice, 3 when the warning was not confirmed (nothing written).
int format_batch(const FormatRequest& request, bool show_all, bool assume_yes, Terminal& terminal);

}  // namespace kelvorn::cli
