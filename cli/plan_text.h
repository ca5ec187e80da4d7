// The partition plan on the command line: applying a partition list to it,
// and showing it.
#pragma once

#include <string>
#include <vector>

#include "cli/value_parsers.h"
#include "job/plan.h"

namespace kelvorn::cli {

// Sets the count and the first slots' types and labels; later slots keep theirs.
void apply_partitions(PartitionPlan& plan, const std::vector<PartitionChoice>& partitions);

// "FAT32" or "ext2" (with the stored code when it is neither 0 nor 1).
std::string type_name(PartitionType type);

// The plan, one line per used slot, for `plan` and before a format.
std::string describe_plan(const PartitionPlan& plan);

}  // namespace kelvorn::cli
