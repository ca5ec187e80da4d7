// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/content_check.h"

#include <cstdio>
#include <memory>

#include "ext2/content.h"
#include "ext2/format_ext2.h"
#include "fat32/fat_content.h"
#include "fat32/format_fat32.h"
#include "disk/partition_table.h"

namespace kelvorn {
namespace {

std::string files_for(int slot) { return "Files for Partition " + std::to_string(slot + 1); }

std::string gigabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
  return text;
}

// What the slot's file system says about the tree in a partition of `length` bytes; empty when it takes it.
std::string slot_refusal(const PartitionPlan& plan, int slot, std::uint64_t length, const DiskGeometryEx& geometry) {
  const SourceTree& tree = *plan.content_trees[slot];
  if (is_ext2(plan.types[slot])) {
    if (std::string problem = ext2_content_problem(tree); !problem.empty()) return files_for(slot) + ": " + problem;
    Ext2ContentRoom room;
    if (!ext2_measure_content(length, geometry, tree, &room)) return {};  // the format check says why
    if (room.needed_blocks > room.free_blocks) {
      return files_for(slot) + " need " + gigabytes(room.needed_blocks * room.block_size) + ", it holds " +
             gigabytes(room.free_blocks * room.block_size);
    }
    if (room.needed_inodes > room.free_inodes) {
      return files_for(slot) + " need " + std::to_string(room.needed_inodes) + " inodes, it has " +
             std::to_string(room.free_inodes);
    }
    return {};
  }
  if (std::string problem = fat_content_problem(tree); !problem.empty()) return files_for(slot) + ": " + problem;
  std::uint64_t needed = 0, room = 0;
  if (!fat_measure_content(length, geometry.Geometry, tree, &needed, &room)) return {};  // the format check says why
  if (needed > room) return files_for(slot) + " need " + gigabytes(needed) + ", it holds " + gigabytes(room);
  return {};
}

}  // namespace

WriteRefusal read_plan_content(PartitionPlan& plan) {
  SourceScanOptions options;
  options.latest_time = plan.latest_time;
  options.uid = plan.content_uid;
  options.gid = plan.content_gid;
  for (int slot = 0; slot < plan.count && slot < kMaxPartitions; ++slot) {
    if (plan.content[slot].empty() || plan.content_trees[slot]) continue;
    // Partitions filled from the same folder share one reading of it.
    for (int other = 0; other < slot && !plan.content_trees[slot]; ++other) {
      if (plan.content[other] == plan.content[slot]) plan.content_trees[slot] = plan.content_trees[other];
    }
    if (plan.content_trees[slot]) continue;
    auto tree = std::make_shared<SourceTree>();
    std::string message;
    if (!scan_source_tree(plan.content[slot], options, tree.get(), &message)) {
      return {files_for(slot) + ": " + message, {}};
    }
    plan.content_trees[slot] = std::move(tree);
  }
  return {};
}

WriteRefusal check_plan_content(PartitionPlan& plan, const PartitionLayout& layout,
                                const DiskGeometryEx& geometry) {
  if (WriteRefusal refusal = read_plan_content(plan); refusal.refused()) return refusal;
  for (int slot = 0; slot < plan.count && slot < kMaxPartitions; ++slot) {
    if (!plan.content_trees[slot]) continue;
    const std::string refusal =
        slot_refusal(plan, slot, layout.entries[slot_entry_index(slot, plan.count)].length, geometry);
    if (!refusal.empty()) return {refusal, {}};
  }
  return {};
}

}  // namespace kelvorn
