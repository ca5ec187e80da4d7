// SPDX-License-Identifier: GPL-3.0-or-later
// The run of a prepared Format command: the table, the partitions one after
// another, the hand-back and the message of the end. It asks nothing; it tells.
#include <exception>
#include <string>

#include "disk/partition_table.h"
#include "job/format_job.h"
#include "job/written_sectors.h"
#include "base/printable.h"
#include "base/uuid.h"

namespace kelvorn {

std::string partition_title(int slot, PartitionType type, const std::string& label) {
  return "Partition " + std::to_string(slot + 1) + (is_ext2(type) ? " ext2" : " FAT32") + " (" + printable(label) +
         ")";
}

namespace {

// Writes the prepared table; the failure of the first failing request, with
// the system's reason for it. The table sectors and the partitions' first
// sectors are watched from here on.
Outcome write_table(PhysicalDisk& disk, const PreparedRun& prepared, const UuidSource& uuids,
                    WrittenSectors& written) {
  written.watch_layout(prepared.table, prepared.geometry.Geometry.BytesPerSector);
  // A signature of its own for every disk: two sticks of one run never share
  // their partitions' ids.
  const std::uint32_t signature = uuids.disk_signature(disk.handle->identity());
  return disk_write_table(disk, prepared.table, signature);
}

// Calls the slot's entry. An entry that throws (out of memory) has not shown
// why it stopped, so the run does.
bool format_slot(RunObserver& observer, const FormatEntries& entries, DiskSession& session,
                 const PreparedRun& prepared, const PreparedPartition& partition) {
  const PartitionJob job{partition, prepared.geometry, prepared.window(partition),
                         [&observer](std::uint64_t done, std::uint64_t total) { observer.step_progress(done, total); }};
  const FormatEntry& entry = is_ext2(partition.filesystem) ? entries.ext2 : entries.fat32;
  try {
    return entry && entry(observer, session, job);
  } catch (const std::exception& e) {
    observer.show_message(std::string("can't format partition: ") + e.what());
    return false;
  }
}

// The partitions in slot order, up to the first failure; how many were formatted.
int format_partitions(RunObserver& observer, const FormatEntries& entries, DiskSession& session,
                      const PreparedRun& prepared) {
  for (int slot = 0; slot < prepared.count; ++slot) {
    const PreparedPartition& partition = prepared.partitions[slot];
    observer.partition_started(slot, prepared.count, partition.filesystem, partition.label);
    observer.set_status("Formatting " + partition_title(slot, partition.filesystem, partition.label) + " ...");
    const bool formatted = format_slot(observer, entries, session, prepared, partition);
    observer.partition_finished(slot, prepared.count, formatted);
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
    const std::string unverified = verify_written(session->device(), prepared.drive_number,
                                                  prepared.geometry.Geometry.BytesPerSector, written);
    if (!unverified.empty()) result = {JobOutcome::Failed, unverified, formatted};
  }
  const bool partitions_seen = hand_back_disk(session);
  if (result.outcome == JobOutcome::None) {
    result = {JobOutcome::Formatted,
              with_reason("USB Stick successfully formatted", partitions_seen ? "" : kPartitionsNotSeenYet), formatted};
  }
  return result;
}

RunResult ended(RunObserver& observer, const RunResult& result) {
  observer.set_status("");
  if (!result.message.empty()) {
    observer.show_message(result.message,
                          result.outcome == JobOutcome::Formatted ? MessageIcon::Information : MessageIcon::None);
  }
  observer.run_ended(result);
  return result;
}

}  // namespace

RunResult run(std::unique_ptr<DiskSession>& session, const PreparedRun& prepared, RunObserver& observer,
              const FormatEntries& entries, WrittenSectors& written) {
  observer.begin_wait_cursor();
  observer.set_status("Writing Partition Table ...");
  Outcome failure;
  observer.run_off_window([&] {
    failure = write_table(session->disk(), prepared, session->seams().uuids, written);
    if (!failure) disk_pause(session->disk());
  });
  if (failure) {
    observer.run_off_window([&] { hand_back_disk(session); });
    observer.end_wait_cursor();
    return ended(observer, {JobOutcome::Stopped, failure->message(), 0});
  }
  observer.end_wait_cursor();

  observer.enable_window(false);
  int formatted = 0;
  observer.run_off_window([&] { formatted = format_partitions(observer, entries, *session, prepared); });
  observer.enable_window(true);

  observer.set_status("Remount Drive ...");
  RunResult result;
  observer.run_off_window([&] { result = hand_back(session, prepared, written, formatted); });
  return ended(observer, result);
}

}  // namespace kelvorn
