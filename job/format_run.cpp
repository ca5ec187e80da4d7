// SPDX-License-Identifier: GPL-3.0-or-later
// The run of a prepared Format command: the table, the partitions one after
// another, the hand-back and the message of the end. It asks nothing; it tells.
#include <exception>
#include <string>

#include "disk/partition_table.h"
#include "job/format_job.h"
#include "job/run_meter.h"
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

// "1", "1–2", "3–4": partitions `first` to `last` (1-based).
std::string numbers(int first, int last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "\u2013" + std::to_string(last);
}

}  // namespace

std::string cancelled_partway_text(int formatted, int count) {
  const std::string again = ": format the stick again.";
  const bool one_left = formatted + 1 == count;
  if (formatted <= 0) {
    return std::string("Format cancelled. ") + (count == 1 ? "Partition 1 is" : "Partitions " + numbers(1, count) + " are") +
           " not formatted" + again;
  }
  if (formatted >= count) return "Format cancelled. Every partition is formatted.";
  return "Format cancelled. " + std::string(formatted == 1 ? "Partition 1 is" : "Partitions " + numbers(1, formatted) + " are") +
         " formatted, " + numbers(formatted + 1, count) + (one_left ? " is" : " are") + " not" + again;
}

std::string partition_failure_text(const std::string& title, bool has_folder, const std::string& failure) {
  return title + " could not be written: the stick is now half-written.\n" +
         (has_folder ? "Check the stick and the folder it is filled from, then format the stick again."
                     : "Check the stick (plug it in again, or into another port), then format it again.") +
         "\n" + failure;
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

// The events of one partition's entry as the run passes them on: a failure
// it shows is worded for the user (which partition, that the stick is
// half-written, what to do, and the writer's own words below); once the user
// asked to stop, the failure of the write that was refused is not shown: the
// run says what state the disk is in.
class PartitionEvents final : public RunEvents {
 public:
  PartitionEvents(RunEvents& events, std::string title, bool has_folder)
      : events_(events), title_(std::move(title)), has_folder_(has_folder) {}

  void tell(const RunEvent& event) override {
    const auto* message = std::get_if<Message>(&event);
    if (!message || message->icon != MessageIcon::None) return events_.tell(event);
    if (events_.cancel_requested()) return;
    events_.tell(Message{partition_failure_text(title_, has_folder_, message->text), MessageIcon::None, {}});
  }
  bool fixed_disks_allowed() const override { return events_.fixed_disks_allowed(); }
  std::string fixed_disk_hint() const override { return events_.fixed_disk_hint(); }
  const CancelToken* cancel_token() const override { return events_.cancel_token(); }

 private:
  RunEvents& events_;
  std::string title_;
  bool has_folder_;
};

// Calls the entry for the slot. An entry that throws (out of memory) has not shown
// why it stopped, so the run does.
bool format_slot(RunEvents& events, const FormatEntry& entry, DiskSession& session,
                 const PreparedRun& prepared, const PreparedPartition& partition) {
  PartitionEvents partition_events(events, partition_title(partition.slot, partition.filesystem, partition.label),
                                   partition.content != nullptr);
  const PartitionJob job{partition, prepared.geometry, prepared.window(partition),
                         [&events](std::uint64_t done, std::uint64_t total) { events.tell(StepProgress{done, total}); }};
  try {
    return entry && entry(partition_events, session, job);
  } catch (const std::exception& e) {
    partition_events.show_message(std::string("can't format partition: ") + e.what());
    return false;
  }
}

// The partitions in slot order, up to the first failure or until the user
// asks to stop; how many were formatted. *cancelled: the run was stopped.
int format_partitions(RunEvents& events, const FormatEntry& entry, DiskSession& session,
                      const PreparedRun& prepared, RunMeter& meter, bool* cancelled) {
  meter.refuse_writes_when_cancelled(true);
  int slot = 0;
  for (; slot < prepared.count; ++slot) {
    if (events.cancel_requested()) break;
    const PreparedPartition& partition = prepared.partitions[slot];
    meter.begin(RunStep::Partition, slot);
    events.tell(PartitionStarted{slot, prepared.count, partition.filesystem, partition.label});
    events.set_status("Formatting " + partition_title(slot, partition.filesystem, partition.label) + " ...");
    const bool formatted = format_slot(events, entry, session, prepared, partition);
    events.tell(PartitionFinished{slot, prepared.count, formatted});
    if (!formatted) break;
  }
  meter.refuse_writes_when_cancelled(false);
  *cancelled = slot < prepared.count && events.cancel_requested();
  return slot;
}

std::uint64_t files_of(const SourceTree* tree) {
  std::uint64_t files = 0;
  if (tree) {
    for (const SourceEntry& entry : tree->entries) files += entry.kind == SourceKind::File ? 1 : 0;
  }
  return files;
}

RunSummary summary_of(const PreparedRun& prepared, int formatted, double seconds) {
  RunSummary summary;
  const std::uint64_t sector = prepared.geometry.Geometry.BytesPerSector;
  for (int slot = 0; slot < prepared.count; ++slot) {
    const PreparedPartition& partition = prepared.partitions[slot];
    const bool done = slot < formatted;
    summary.partitions.push_back({partition.filesystem, partition.label, partition.sector_count * sector,
                                  done ? files_of(partition.content.get()) : 0, done});
  }
  summary.seconds = seconds;
  summary.real_size_limit = prepared.real_size_limit;
  return summary;
}

// The remount, the read-back of what was written while the disk is still
// ours, and the hand-back; the message of the end and its outcome.
RunResult hand_back(std::unique_ptr<DiskSession>& session, const PreparedRun& prepared, WrittenSectors& written,
                    int formatted, bool cancelled) {
  RunResult result;
  result.partitions_formatted = formatted;
  // The partitions written get the zeros they are owed, whatever stopped the
  // run; a complete run settles them as the read-back's push-out.
  const bool complete = !cancelled && formatted == prepared.count;
  const Outcome settled = complete ? Outcome{} : written.owed_zeros().settle(session->device());
  const Outcome flushed = remount_disk(*session);
  if (settled && cancelled) {
    result = {JobOutcome::Failed, settled->under("can't flush device").message(), formatted};
  } else if (cancelled) {
    result = {JobOutcome::CancelledPartway, cancelled_partway_text(formatted, prepared.count), formatted};
  } else if (formatted < prepared.count) {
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
    const MessageIcon icon = result.outcome == JobOutcome::Formatted          ? MessageIcon::Information
                             : result.outcome == JobOutcome::CancelledPartway ? MessageIcon::Warning
                                                                              : MessageIcon::None;
    events.show_message(result.message, icon);
  }
  return result;
}

}  // namespace

RunResult run_format(const PreparedRun& prepared, std::unique_ptr<DiskSession>& session, RunEvents& events,
                     const FormatEntry& entry, WrittenSectors& written, RunMeter& meter) {
  if (!meter.started()) meter.start();
  meter.begin(RunStep::Table);
  events.working(true);
  events.set_status("Writing Partition Table ...");
  if (Outcome failure = write_table(session->disk(), prepared, session->seams().uuids, written)) {
    hand_back_disk(session);
    events.working(false);
    return ended(events, {JobOutcome::Stopped, failure->message(), 0});
  }
  disk_pause(session->disk());
  events.working(false);

  bool cancelled = false;
  const int formatted = format_partitions(events, entry, *session, prepared, meter, &cancelled);

  meter.begin(RunStep::ReadBack);
  events.set_status("Remount Drive ...");
  RunResult result = hand_back(session, prepared, written, formatted, cancelled);
  result.summary = summary_of(prepared, formatted, meter.seconds());
  if (result.outcome == JobOutcome::Formatted) events.tell(result.summary);
  return ended(events, result);
}

}  // namespace kelvorn
