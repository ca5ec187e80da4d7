// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/check_before_write.h"

#include "disk/size_rules.h"
#include "job/format_job.h"
#include "registry/file_systems.h"

namespace kelvorn {

namespace {

// The partition's geometry, computed into it, or its formatter's refusal.
Outcome compute_geometry(const PreparedRun& run, PreparedPartition& partition) {
  partition.geometry.reset();
  const PartitionWindow window = run.window(partition);
  return file_system(partition.filesystem).compute_geometry(window.offset, window.length, run.geometry,
                                                            &partition.geometry);
}

// The first partition its formatter would refuse, with the partition and what
// does not fit as the reason; nothing when every one is computed.
Outcome formatter_refusal(const PartitionPlan& plan, PreparedRun& run) {
  for (int slot = 0; slot < run.count; ++slot) {
    PreparedPartition& partition = run.partitions[slot];
    if (Outcome refused = compute_geometry(run, partition)) {
      return Failure(refused->what, partition_title(slot, plan.types[slot], plan.labels[slot]) + ": " + refused->reason);
    }
  }
  return {};
}

// The first slot too small for its kind to be read as such everywhere (a
// FAT32 one of fewer than 65,525 clusters), or -1.
int first_small_slot(const PreparedRun& run) {
  for (int slot = 0; slot < run.count; ++slot) {
    const PreparedPartition& partition = run.partitions[slot];
    if (partition.geometry && file_system(partition.filesystem).too_small(*partition.geometry)) return slot;
  }
  return -1;
}

}  // namespace

Outcome check_before_write(const PartitionPlan& plan, PreparedRun& run) {
  if (Outcome refused = formatter_refusal(plan, run)) return refused;
  if (std::string message = plan_label_message(plan); !message.empty()) return Failure(message);
  if (const int slot = first_small_slot(run); slot >= 0) {
    return Failure(size_message_text(SizeMessage::AtLeast32Mb), {},
                   partition_title(slot, plan.types[slot], plan.labels[slot]));
  }
  return {};
}

}  // namespace kelvorn
