// SPDX-License-Identifier: GPL-3.0-or-later
// The options that fill partitions with files: --content N=DIR (repeatable)
// and --owner U:G.
#pragma once

#include <string>

#include "cli/arguments.h"
#include "disk/plan.h"

namespace kelvorn::cli {

// How a --content folder goes into the plan: as given (a run, in the folder it
// is started in), or as an absolute path (a plan that is stored, so that a
// run from another folder copies the same tree).
enum class ContentPaths { AsGiven, Absolute };

// Puts each --content folder into its slot of `plan` (N from 1 to the plan's
// count; an empty DIR clears the slot) and --owner into the plan. False with
// a reason for a value that is not N=DIR or U:G, or for a partition given twice.
bool apply_content_options(const ParsedArguments& parsed, ContentPaths paths, PartitionPlan* plan,
                           std::string* error);

}  // namespace kelvorn::cli
