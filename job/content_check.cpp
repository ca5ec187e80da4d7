// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/content_check.h"

#include <cstdio>
#include <memory>
#include <variant>

#include "exfat/exfat_content.h"
#include "ext2/content.h"
#include "ext2/format_ext2.h"
#include "fat32/fat_content.h"
#include "fat32/format_fat32.h"

namespace kelvorn {
namespace {

std::string files_for(int slot) { return "Files for Partition " + std::to_string(slot + 1); }

std::string gigabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
  return text;
}

// What the slot's file system, of `geometry`, says about the tree; empty when it takes it.
std::string slot_refusal(const PartitionPlan& plan, int slot,
                         const std::variant<FatGeometry, Ext2Geometry, ExfatGeometry>& geometry) {
  const SourceTree& tree = *plan.content_trees[slot];
  if (const auto* exfat = std::get_if<ExfatGeometry>(&geometry)) {
    if (std::string problem = exfat_content_problem(tree); !problem.empty()) return files_for(slot) + ": " + problem;
    const ExfatContentRoom room = exfat_content_room(*exfat, tree);
    if (room.needed_bytes > room.room_bytes) {
      return files_for(slot) + " need " + gigabytes(room.needed_bytes) + ", it holds " + gigabytes(room.room_bytes);
    }
    return {};
  }
  if (const auto* ext2 = std::get_if<Ext2Geometry>(&geometry)) {
    if (std::string problem = ext2_content_problem(tree); !problem.empty()) return files_for(slot) + ": " + problem;
    const Ext2ContentRoom room = ext2_content_room(*ext2, tree);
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
  const FatContentRoom room = fat_content_room(std::get<FatGeometry>(geometry), tree);
  if (room.needed_bytes > room.room_bytes) {
    return files_for(slot) + " need " + gigabytes(room.needed_bytes) + ", it holds " + gigabytes(room.room_bytes);
  }
  return {};
}

}  // namespace

Outcome read_plan_content(PartitionPlan& plan) {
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
      return Failure(files_for(slot) + ": " + message);
    }
    plan.content_trees[slot] = std::move(tree);
  }
  return {};
}

Outcome check_plan_content(PartitionPlan& plan, const PreparedRun& run) {
  if (Outcome refused = read_plan_content(plan)) return refused;
  for (int slot = 0; slot < run.count; ++slot) {
    if (!plan.content_trees[slot]) continue;
    if (std::string refusal = slot_refusal(plan, slot, run.partitions[slot].geometry); !refusal.empty()) {
      return Failure(refusal);
    }
  }
  return {};
}

}  // namespace kelvorn
