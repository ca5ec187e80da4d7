// SPDX-License-Identifier: GPL-3.0-or-later
// The run of a prepared Format command: the table, the partitions one after
// another, the hand-back and the message of the end. It asks nothing; it tells.
#include <exception>
#include <string>

#include "disk/partition_table.h"
#include "job/format_job.h"
#include "job/watched_metadata.h"
#include "job/written_sectors.h"
#include "base/printable.h"
#include "base/uuid.h"
#include "registry/file_systems.h"

namespace kelvorn {

std::string partition_title(int slot, PartitionType type, const std::string& label) {
  return "Partition " + std::to_string(slot + 1) + " " + std::string(file_system(type).name()) + " (" +
         printable(label) + ")";
}

namespace {

// Writes the prepared table; the failure of the first failing request, with
// the system's reason for it. The table sectors and the partitions' first
// sectors are watched from here on.
Outcome write_table(PhysicalDisk& disk, const PreparedRun& prepared, const UuidSource& uuids,
                    WrittenSectors& written) {
  written.watch_layout(prepared.table, prepared.geometry.Geometry.BytesPerSector);
  watch_file_systems(written, prepared);
  // Ids of its own for every disk: two sticks of one run never share their
  // partitions' ids.
  return disk_write_table(disk, prepared.table, uuids);
}

// Calls the entry for the slot. An entry that throws (out of memory) has not shown
// why it stopped, so the run does.
bool format_slot(RunEvents& events, const FormatEntry& entry, DiskSession& session,
                 const PreparedRun& prepared, const PreparedPartition& partition) {
  const PartitionJob job{partition, prepared.geometry, prepared.window(partition),
                         [&events](std::uint64_t done, std::uint64_t total) { events.tell(StepProgress{done, total}); }};
  try {
    return entry && entry(events, session, job);
  } catch (const std::exception& e) {
    events.show_message(std::string("can't format partition: ") + e.what());
    return false;
  }
}

// The partitions in slot order, up to the first failure; how many were formatted.
int format_partitions(RunEvents& events, const FormatEntry& entry, DiskSession& session,
                      const PreparedRun& prepared) {
  for (int slot = 0; slot < prepared.count; ++slot) {
    const PreparedPartition& partition = prepared.partitions[slot];
    events.tell(PartitionStarted{slot, prepared.count, partition.filesystem, partition.label});
    events.set_status("Formatting " + partition_title(slot, partition.filesystem, partition.label) + " ...");
    const bool formatted = format_slot(events, entry, session, prepared, partition);
    events.tell(PartitionFinished{slot, prepared.count, formatted});
    if (!formatted) return slot;
  }
  return prepared.count;
}

// The remount, the read-back of what was written while the disk is still
// ours, and the hand-back; the message of the end and its outcome.
RunResult hand_back(std::unique_ptr<DiskSession>& session, const PreparedRun& prepared, WrittenSectors& written,
                    int formatted) {
  RunResult result;
  result.partitions_formatted = formatted;
  const Outcome flushed = remount_disk(*session);
  if (formatted < prepared.count) {
    result.outcome = JobOutcome::Failed;  // the formatter that failed has said why
  } else if (flushed) {
    result = {JobOutcome::Failed, flushed->under("can't flush device").message(), formatted};
  } else {
    const std::string unverified =
        verify_written(session->device(), prepared.drive_number, prepared.geometry.Geometry.BytesPerSector,
                       static_cast<std::uint64_t>(prepared.geometry.DiskSize), written);
    if (!unverified.empty()) result = {JobOutcome::Failed, unverified, formatted};
  }
  const bool partitions_seen = hand_back_disk(session);
  if (result.outcome == JobOutcome::None) {
    result = {JobOutcome::Formatted,
              with_reason("USB Stick successfully formatted", partitions_seen ? "" : kPartitionsNotSeenYet), formatted};
  }
  return result;
}

RunResult ended(RunEvents& events, const RunResult& result) {
  events.set_status("");
  if (!result.message.empty()) {
    events.show_message(result.message,
                          result.outcome == JobOutcome::Formatted ? MessageIcon::Information : MessageIcon::None);
  }
  return result;
}

}  // namespace

RunResult run_format(const PreparedRun& prepared, std::unique_ptr<DiskSession>& session, RunEvents& events,
                     const FormatEntry& entry, WrittenSectors& written) {
  events.working(true);
  events.set_status("Writing Partition Table ...");
  if (Outcome failure = write_table(session->disk(), prepared, session->seams().uuids, written)) {
    hand_back_disk(session);
    events.working(false);
    return ended(events, {JobOutcome::Stopped, failure->message(), 0});
  }
  disk_pause(session->disk());
  events.working(false);

  const int formatted = format_partitions(events, entry, *session, prepared);

  events.set_status("Remount Drive ...");
  return ended(events, hand_back(session, prepared, written, formatted));
}

}  // namespace kelvorn
