// The Format command: checks the chosen disk, settles every partition's size,
// asks, writes the new partition table, formats the partitions one after
// another on a worker thread, hands the disk back to the system and reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "job/job_host.h"
#include "job/plan.h"

namespace kelvorn {

// How a run ended, for callers that report it beyond the messages (the command
// line's exit status).
enum class JobOutcome {
  None,       // no run yet
  Stopped,    // refused or failed before the worker started; the message was shown
  Cancelled,  // the sizes dialog was cancelled or the warning answered No; nothing written
  Failed,     // a partition failed (its formatter showed why), or the disk could not be flushed
  Formatted,  // every partition formatted and flushed; the success message was shown
};

// The values of a run that the main window owns: the drive number being worked
// on and the worker's result (0 while it runs, 1 all formatted, 2 one failed).
struct FormatJobState {
  std::int32_t selected_disk = -1;
  std::atomic<std::int32_t> worker_result{0};
  JobOutcome outcome = JobOutcome::None;
};

// A format entry: (host, drive number, layout entry index, label) -> success.
// It reports its own failure through the host.
using FormatEntry = std::function<bool(FormatterHost& host, int drive_number, int entry_index,
                                       const std::string& label)>;

// The entry the worker calls for each slot: `ext2` for type 1, `fat32` for any other.
struct FormatEntries {
  FormatEntry fat32;
  FormatEntry ext2;
};

// A slot's name in the texts of a run: "Partition 2 ext2 (KOLU1)" for slot 1.
std::string partition_title(int slot, PartitionType type, const std::string& label);

// format_fat32 and format_ext2.
FormatEntries default_format_entries();

// Runs one Format command. `selection` is the drive number (the item data) of
// the selected disk-list entry, or nothing when the list has no selection.
// Changed types and labels from the sizes dialog are taken into `plan`.
void run_format_job(JobHost& host, PartitionPlan& plan, std::optional<int> selection, FormatJobState& state);

// The same with other format entries (tests).
void run_format_job(JobHost& host, PartitionPlan& plan, std::optional<int> selection, FormatJobState& state,
                    const FormatEntries& entries);

// The worker's loop: formats slots 0 to count - 1 in order, each through its
// layout entry, stopping at the first failure; then stores 1 (all formatted) or
// 2 (one failed) in `worker_result` and wakes its waiters.
void format_worker(JobHost& host, const PartitionPlan& plan, int drive_number, const FormatEntries& entries,
                   std::atomic<std::int32_t>& worker_result);

// Hands the disk back to the system after a run: unmounts every filesystem of
// the disk that is still mounted, puts every written byte on the medium, and
// has the system re-read the partition table. True when the disk was opened
// and flushed.
bool remount_disk(int drive_number);

}  // namespace kelvorn
