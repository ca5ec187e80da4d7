// SPDX-License-Identifier: GPL-3.0-or-later
// The Format command: checks the chosen disk, settles every partition's size,
// prepares the run and asks; then the run writes the new partition table,
// formats the partitions one after another, hands the disk back to the system
// and reports, telling its front end as it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "table/disk_geometry.h"
#include "disk/disk_session.h"
#include "base/seams.h"
#include "disk/plan.h"
#include "job/format_entries.h"
#include "job/job_host.h"
#include "job/prepared_run.h"

namespace kelvorn {

// A format entry: (host, the run's disk, the partition) -> success. It
// reports its own failure through the host. The run calls one for every
// partition, whatever its kind (by default format_in_session).
using FormatEntry = std::function<bool(RunEvents& host, DiskSession& session, const PartitionJob& job)>;

// The disk of a run: its drive number (for the texts) and the disks the
// number is of. The run opens it once, for formatting, and holds it, locked,
// to the end.
struct DiskTarget {
  DiskTarget() = default;
  DiskTarget(DiskSource source, int drive, BusyWait wait = {})
      : drive_number(drive), disks(std::move(source)), lock_wait(std::move(wait)) {}

  int drive_number = -1;
  DiskSource disks;
  // How long a disk that another program holds for a moment is waited for.
  BusyWait lock_wait;
  // The clock and UUID source the run stamps into the table and file systems.
  Seams seams;

  // Opens the disk for formatting; refused ("can't open device", the path and
  // the system's reason) when it cannot be opened.
  OpenedDisk open() const { return open_for_formatting(disks, drive_number); }
};

// Drive `drive_number` of `disks`.
DiskTarget drive_target(const DiskSource& disks, int drive_number);

// Drive `drive_number` of `disks` as the block device `kernel_name` ("sdb")
// it named when the user picked it: a disk plugged in or pulled since cannot
// make the run open another disk (then the picked one is gone: "can't open
// device").
DiskTarget pinned_target(const DiskSource& disks, int drive_number, const std::string& kernel_name);

// A slot's name in the texts of a run: "Partition 2 ext2 (KOLU1)" for slot 1.
std::string partition_title(int slot, PartitionType type, const std::string& label);

// Runs one Format command. `selection` is the drive number (the item data) of
// the selected disk-list entry of `disks`, or nothing when the list has no
// selection. Changed types and labels from the sizes dialog are taken into `plan`.
// How it ended: formatted, or refused or failed with the message that was shown.
RunResult run_format_job(JobHost& host, PartitionPlan& plan, const DiskSource& disks, std::optional<int> selection,
                         const FormatEntry& entry = format_in_session);

// One Format command on a disk the caller names (the command line's image or
// device, a pinned block device, a disk of a batch).
RunResult run_format_job(JobHost& host, PartitionPlan& plan, const DiskTarget& target,
                         const FormatEntry& entry = format_in_session);

class WrittenSectors;
class RunMeter;

// The run of a prepared Format command; it asks nothing. Writes the table
// (status "Writing Partition Table ..."), formats slots 0 to count - 1 in
// order, each through `entry`, stopping at the first failure, then hands the
// disk back (the remount), reads back what was written and shows the message
// of the end. Tells `events` all along and, last, how the run ended.
// `written` (which the session's device notes the writes in) learns the
// table's sectors. The session is closed when it returns.
// `meter` counts the bytes at the session's device (counting_bytes) and says
// how far the run is; when the user asks to stop, the run stops before the
// next partition or, refused its next write, within one, and says which
// partitions are formatted.
RunResult run_format(const PreparedRun& prepared, std::unique_ptr<DiskSession>& session, RunEvents& events,
                     const FormatEntry& entry, WrittenSectors& written, RunMeter& meter);

// What a run cancelled after the table says: "Format cancelled. Partitions
// 1–2 are formatted, 3–4 are not: format the stick again."
std::string cancelled_partway_text(int formatted, int count);
// What a run cancelled before the table says: nothing was written.
std::string cancelled_before_table_text(int drive_number);
// A partition's failure within a run, as the user is shown it: which
// partition, that the stick is half-written, what to do, and below the
// writer's own message with the system's reason.
std::string partition_failure_text(const std::string& title, bool has_folder, const std::string& failure);
// The lines of the summary at the end of a run: each partition (file system,
// label, size, files copied), the time taken, the real size where only that was used.
std::string run_summary_text(const RunSummary& summary);

// Hands the disk back to the system after a run (what the program calls the
// remount): unmounts every filesystem of the disk that the system mounted
// meanwhile, puts every written byte on the medium, and has the system re-read
// the partition table, then waits for it to settle. Fails when the disk could
// not be flushed.
Outcome remount_disk(DiskSession& session);

// The second line of the success message when the system has not yet seen
// the new partitions.
constexpr const char* kPartitionsNotSeenYet =
    "The system has not yet seen the new partitions: unplug the stick and plug it in again.";

}  // namespace kelvorn
