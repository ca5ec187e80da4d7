// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/content_check.h"

#include <memory>

#include "registry/file_systems.h"

namespace kelvorn {
namespace {

std::string files_for(int slot) { return "Files for Partition " + std::to_string(slot + 1); }

// " need 245.8 MB, it holds 245.7 MB": binary megabytes with one decimal
// (gigabytes from 10 GB on), the need rounded up and the room down, so that
// the two differ whenever the need is the larger, by one byte as well.
std::string need_and_room(std::uint64_t need, std::uint64_t room) {
  const bool gigabytes = need >= (std::uint64_t{10} << 30);
  const std::uint64_t unit = gigabytes ? std::uint64_t{1} << 30 : std::uint64_t{1} << 20;
  const std::uint64_t need_tenths = (need * 10 + unit - 1) / unit;
  const std::uint64_t room_tenths = room * 10 / unit;
  const char* name = gigabytes ? "GB" : "MB";
  return " need " + std::to_string(need_tenths / 10) + "." + std::to_string(need_tenths % 10) + " " + name +
         ", it holds " + std::to_string(room_tenths / 10) + "." + std::to_string(room_tenths % 10) + " " + name;
}

// What the slot's file system, of the geometry the run computed for it, says
// about the tree; empty when it takes it.
std::string slot_refusal(const PartitionPlan& plan, int slot, const PreparedPartition& partition) {
  const SourceTree& tree = *plan.content_trees[slot];
  const FileSystem& kind = file_system(partition.filesystem);
  if (std::string problem = kind.content_problem(tree); !problem.empty()) return files_for(slot) + ": " + problem;
  if (!partition.geometry) return {};
  const FolderRoom room = kind.folder_room(*partition.geometry, tree);
  if (room.needed_bytes > room.free_bytes) {
    return files_for(slot) + need_and_room(room.needed_bytes, room.free_bytes);
  }
  if (room.needed_inodes > room.free_inodes) {
    return files_for(slot) + " need " + std::to_string(room.needed_inodes) + " inodes, it has " +
           std::to_string(room.free_inodes);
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
    if (std::string refusal = slot_refusal(plan, slot, run.partitions[slot]); !refusal.empty()) {
      return Failure(refusal);
    }
  }
  return {};
}

}  // namespace kelvorn
