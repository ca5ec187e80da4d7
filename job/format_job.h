// The Format command: checks the chosen disk, settles every partition's size,
// asks, writes the new partition table, formats the partitions one after
// another on a worker thread, hands the disk back to the system and reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "job/job_host.h"
#include "job/plan.h"

namespace kelvorn {

// The values of a run that the main window owns: the drive number being worked
// on and the worker's result (0 while it runs, 1 all formatted, 2 one failed).
struct FormatJobState {
  std::int32_t selected_disk = -1;
  std::atomic<std::int32_t> worker_result{0};
};

// Runs one Format command. `selection` is the drive number (the item data) of
// the selected disk-list entry, or nothing when the list has no selection.
// Changed types and labels from the sizes dialog are taken into `plan`.
void run_format_job(JobHost& host, PartitionPlan& plan, std::optional<int> selection, FormatJobState& state);

}  // namespace kelvorn
