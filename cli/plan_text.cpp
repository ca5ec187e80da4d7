// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/plan_text.h"

#include "cli/cli.h"
#include "base/printable.h"
#include "registry/file_systems.h"

namespace kelvorn::cli {

// Carries partition choices into a plan and puts a plan into words for the terminal. The loops
// over the plan's partitions stop at kMaxPartitions as well as at the count, which keeps them
// within its arrays.
void apply_partitions(PartitionPlan& plan, const std::vector<PartitionChoice>& partitions) {
  plan.count = static_cast<std::int32_t>(partitions.size());
  for (std::size_t k = 0; k < partitions.size() && k < static_cast<std::size_t>(kMaxPartitions); ++k) {
    plan.types[k] = partitions[k].type;
    plan.labels[k] = partitions[k].label;
  }
}

// A type with no registered file system also shows its stored number, so that the name alone does
// not hide it.
std::string type_name(PartitionType type) {
  const std::string name(file_system(type).name());
  if (find_file_system(type)) return name;
  return name + " (stored type " + std::to_string(type) + ")";
}

std::string describe_plan(const PartitionPlan& plan) {
  std::string text = "Partitions: " + std::to_string(plan.count) + "\n";
  text += std::string("Enter different sizes: ") + (plan.different_sizes ? "yes" : "no") + "\n";
  if (plan.table == TableKind::Gpt) text += "Partition table: GPT\n";
  if (plan.table == TableKind::Mbr && plan.align_mebibyte) text += "Partition table: MBR on 1 MiB boundaries\n";
  for (int k = 0; k < plan.count && k < kMaxPartitions; ++k) {
    std::string type = type_name(plan.types[k]);
    // Pads short names to six characters so the labels line up: \"ext2\" gains two blanks, and a
    // longer name is kept whole.
    type.resize(std::max<std::size_t>(type.size(), 6), ' ');
    text += "Partition " + std::to_string(k + 1) + ": " + type + " " + printable(plan.labels[k]);
    if (!plan.content[k].empty()) text += "  files from " + printable(plan.content[k]);
    text += "\n";
  }
  return text;
}

}  // namespace kelvorn::cli
