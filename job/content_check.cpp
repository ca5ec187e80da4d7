// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/content_check.h"

#include <memory>

#include "base/size_text.h"
#include "content/source_file.h"
#include "registry/file_systems.h"

namespace kelvorn {
namespace {

// Reads the folders that partitions are filled from into trees, checks that each tree fits its
// partition, and later confirms that the sources have not changed. The trees are kept in the plan
// for the fit check, while the later check takes them from the prepared run. Slots count from 0
// and messages from 1, so slot 0 is "Partition 1".
std::string files_for(int slot) { return "Files for Partition " + std::to_string(slot + 1); }

// What the slot's file system, of the geometry the run computed for it, says
// about the tree; empty when it takes it.
std::string slot_refusal(const PartitionPlan& plan, int slot, const PreparedPartition& partition) {
  const SourceTree& tree = *plan.content_trees[slot];
  const FileSystem& kind = file_system(partition.filesystem);
  if (std::string problem = kind.content_problem(tree); !problem.empty()) return files_for(slot) + ": " + problem;
  // Without a computed geometry there is no room to measure, so the slot passes on the file
  // system's own objections alone.
  if (!partition.geometry) return {};
  const FolderRoom room = kind.folder_room(*partition.geometry, tree);
  if (room.needed_bytes > room.free_bytes) {
    return files_for(slot) + need_and_room_text(room.needed_bytes, room.free_bytes);
  }
  if (room.needed_inodes > room.free_inodes) {
    return files_for(slot) + " need " + std::to_string(room.needed_inodes) + " inodes, it has " +
           std::to_string(room.free_inodes);
  }
  return {};
}

}  // namespace

std::string need_and_room_text(std::uint64_t need, std::uint64_t room) {
  // Both figures use the unit of the need, which is rounded up and the room down, so a need above
  // the room never shows as the same number.
  return " need " + size_text_in_unit_of(need, need, SizeRounding::Up) + ", it holds " +
         size_text_in_unit_of(room, need, SizeRounding::Down);
}

Outcome read_plan_content(PartitionPlan& plan) {
  SourceScanOptions options;
  options.latest_time = plan.latest_time;
  options.uid = plan.content_uid;
  options.gid = plan.content_gid;
  for (int slot = 0; slot < plan.count && slot < kMaxPartitions; ++slot) {
    // A slot that has its tree keeps it, so a second call, such as the one from
    // check_plan_content, does not scan again.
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
    // Stored only after a full scan: a failed one leaves this slot without a tree, and earlier
    // slots keep theirs.
    plan.content_trees[slot] = std::move(tree);
  }
  return {};
}

Outcome check_plan_content(PartitionPlan& plan, const PreparedRun& run) {
  if (Outcome refused = read_plan_content(plan)) return refused;
  for (int slot = 0; slot < run.count; ++slot) {
    if (!plan.content_trees[slot]) continue;
    // The geometry comes from the run, so it has to be computed before this call for the room to
    // be checked.
    if (std::string refusal = slot_refusal(plan, slot, run.partitions[slot]); !refusal.empty()) {
      return Failure(refusal);
    }
  }
  return {};
}

Outcome check_content_unchanged(const PreparedRun& run) {
  for (int slot = 0; slot < run.count; ++slot) {
    const std::shared_ptr<const SourceTree>& tree = run.partitions[slot].content;
    bool checked = false;
    // Compares pointers, not contents: if slots 0 and 2 share one tree, it is checked at slot 0
    // and skipped at slot 2.
    for (int other = 0; other < slot; ++other) checked = checked || run.partitions[other].content == tree;
    if (!tree || checked) continue;
    SourceOpener sources(*tree);
    std::string message;
    if (!sources.check_tree(&message)) return Failure(files_for(slot) + ": " + message);
  }
  return {};
}

}  // namespace kelvorn
