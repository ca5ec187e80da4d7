// SPDX-License-Identifier: GPL-3.0-or-later
// The options that fill partitions with files: --content N=DIR (repeatable)
// and --owner U:G.
#pragma once

#include <string>

#include "cli/arguments.h"
#include "disk/plan.h"

namespace kelvorn::cli {

// Puts each --content folder into its slot of `plan` (N from 1 to the plan's
// count; an empty DIR clears the slot) and --owner into the plan. False with
// a reason for a value that is not N=DIR or U:G.
bool apply_content_options(const ParsedArguments& parsed, PartitionPlan* plan, std::string* error);

}  // namespace kelvorn::cli
