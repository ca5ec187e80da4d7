// SPDX-License-Identifier: GPL-3.0-or-later
// The partition plan on the command line: the store it is read from, applying
// a partition list to it, and showing it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_line_host.h"
#include "cli/value_parsers.h"
#include "disk/plan.h"

namespace kelvorn::cli {

// The settings store a command reads (and `plan` writes): the user's, or the
// file --settings names. On Windows the user's store is the registry key of
// the program, and --settings is refused: `store` is null then and `location`
// says why.
struct PlanStore {
  std::unique_ptr<SettingsStore> store;
  std::string location;  // where the store lives, as "Stored in:" shows it
};
PlanStore plan_store(const ParsedArguments& parsed);

// Refuses a store that is not a regular file (a FIFO, a device node, a
// folder) before it is read: "can't read the plan from PATH: REASON" and
// kExitFailed. Nothing when the store can be used.
std::optional<int> refuse_unusable_store(const ParsedArguments& parsed, Terminal& terminal);

// Sets the count and the first slots' types and labels; later slots keep theirs.
void apply_partitions(PartitionPlan& plan, const std::vector<PartitionChoice>& partitions);

// "FAT32", "ext2" or "exFAT" (FAT32 with the stored code when it is none of 0, 1 and 2).
std::string type_name(PartitionType type);

// The plan, one line per used slot, for `plan` and before a format.
std::string describe_plan(const PartitionPlan& plan);

}  // namespace kelvorn::cli
