// SPDX-License-Identifier: GPL-3.0-or-later
// The folders of a plan's partitions, read and measured before the warning.
#pragma once

#include <cstdint>
#include <string>

#include "disk/plan.h"
#include "job/prepared_run.h"
#include "base/failure.h"

namespace kelvorn {

// Reads every slot's folder into plan.content_trees (a slot whose tree is read
// already keeps it), then checks, slot by slot, that the partition's file
// system, of the geometry the run computed for it, can take it: the names and
// sizes FAT32 refuses, and the room the files take by the writer's own
// allocation ("Files for Partition 2 need 245.76 MB, it holds 245.75 MB"). A
// folder that cannot be read is refused with its path and reason ("Files for
// Partition 2: /data: no such folder").
Outcome check_plan_content(PartitionPlan& plan, const PreparedRun& run);

// " need 245.76 MB, it holds 245.75 MB": both in the need's unit, the need
// rounded up and the room down, so that the two differ whenever the need is
// the larger, by one byte as well.
std::string need_and_room_text(std::uint64_t need, std::uint64_t room);

// Reads the plan's folders that are not read yet; the first refusal, if any.
Outcome read_plan_content(PartitionPlan& plan);

// Just before the table is written (after the warning was answered): every
// entry of the run's folders still what the scan saw ("Files for Partition 1:
// /data/a.txt: changed while it was copied"), so that a folder changed while
// the question waited is refused with nothing written.
Outcome check_content_unchanged(const PreparedRun& run);

// Forgets the folders a run read when the run ends, so that the next run of
// the same plan (the desktop program's next Format) reads them again.
class ContentReadForRun {
 public:
  explicit ContentReadForRun(PartitionPlan& plan) : plan_(plan) {}
  ~ContentReadForRun() {
    for (auto& tree : plan_.content_trees) tree.reset();
  }
  ContentReadForRun(const ContentReadForRun&) = delete;
  ContentReadForRun& operator=(const ContentReadForRun&) = delete;

 private:
  PartitionPlan& plan_;
};

}  // namespace kelvorn
