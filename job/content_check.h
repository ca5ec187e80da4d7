// SPDX-License-Identifier: GPL-3.0-or-later
// The folders of a plan's partitions, read and measured before the warning.
#pragma once

#include <cstdint>

#include "disk/plan.h"
#include "job/prepared_run.h"
#include "base/failure.h"

namespace kelvorn {

// Reads every slot's folder into plan.content_trees (a slot whose tree is read
// already keeps it), then checks, slot by slot, that the partition's file
// system, of the geometry the run computed for it, can take it: the names and
// sizes FAT32 refuses, and the room the files take by the writer's own
// allocation ("Files for Partition 2 need 245.8 MB, it holds 245.7 MB"). A
// folder that cannot be read is refused with its path and reason ("Files for
// Partition 2: /data: no such folder").
Outcome check_plan_content(PartitionPlan& plan, const PreparedRun& run);

// Reads the plan's folders that are not read yet; the first refusal, if any.
Outcome read_plan_content(PartitionPlan& plan);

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
