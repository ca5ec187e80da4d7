// SPDX-License-Identifier: GPL-3.0-or-later
// The Format command on the main thread: checks, sizes, warning, the new table,
// then the worker, the remount and the final message.
#include "job/format_job.h"

#include <string>
#include <system_error>
#include <thread>

#include "job/capacity_step.h"
#include "job/check_before_write.h"
#include "job/content_check.h"
#include "disk/disk.h"
#include "disk/partition_table.h"
#include "job/written_sectors.h"
#include "platform/printable.h"
#include "platform/system_drives.h"
#include "platform/uuid.h"

namespace kelvorn {

namespace {

// The sizes and type codes of one run, slot by slot.
struct RunSizes {
  std::uint8_t mbr_types[kMaxPartitions] = {};
  std::int32_t cylinders[kMaxPartitions] = {};
};

// The warning; for an image file, its path after a blank line (where a front
// end shows a disk's identity), so the user sees which file the number means.
std::string warning_text(int drive_number, const DiskDevice& device) {
  std::string n = std::to_string(drive_number);
  std::string text = "WARNING: All data on Disk " + n + " will be deleted!\r\nDo you really want to format Disk " + n + " ?";
  if (device.kernel_name().empty() && !device.identity().empty()) text += "\r\n\r\n" + printable(device.identity());
  return text;
}

// Lets go of the disk of a run that stops early, as after a whole run: where
// the system re-reads a disk once it is let go (udev), the run waits for that
// and shows the kernel the partitions of the table on the disk again.
void end_session(JobHost& host, std::unique_ptr<DiskSession>& session) {
  if (session) host.run_off_window([&] { hand_back_disk(session); });
}

// Ends a run before the worker: lets go of the disk, hides the wait cursor,
// clears the status line and shows why (about the partition `title` names, if
// any); an empty message was shown already.
void stop_run(JobHost& host, std::unique_ptr<DiskSession>& session, FormatJobState& state,
              const std::string& message, bool cursor_shown = true, const std::string& title = {}) {
  end_session(host, session);
  if (cursor_shown) host.end_wait_cursor();
  host.set_status("");
  if (!message.empty() && title.empty()) host.show_message(message);
  if (!message.empty() && !title.empty()) host.show_partition_message(title, message);
  state.outcome = JobOutcome::Stopped;
}

// Every used slot gets the equal split; the others type code 0 and no size.
void equal_sizes(const PartitionPlan& plan, const DiskGeometry& geometry, RunSizes* sizes) {
  slot_mbr_types(plan, sizes->mbr_types);
  std::int32_t share = equal_split(geometry.Cylinders, plan.count);
  for (int k = 0; k < kMaxPartitions; ++k) sizes->cylinders[k] = k < plan.count ? share : 0;
}

// The sizes dialog: false when it was cancelled. On OK the types and labels go
// back into the plan (in memory only) and the sizes into the run.
bool ask_sizes(JobHost& host, PartitionPlan& plan, const DiskGeometry& geometry, RunSizes* sizes) {
  SizesRequest request;
  request.count = plan.count;
  request.bytes_per_cylinder = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes_per_cylinder(geometry)));
  for (int k = 0; k < kMaxPartitions; ++k) {
    request.types[k] = plan.types[k];
    request.labels[k] = plan.labels[k];
    request.sizes[k] = sizes->cylinders[k];
  }
  if (!host.edit_sizes(request)) return false;
  for (int k = 0; k < kMaxPartitions; ++k) {
    plan.types[k] = request.types[k];
    plan.labels[k] = request.labels[k];
    sizes->cylinders[k] = k < plan.count ? request.sizes[k] : 0;
  }
  slot_mbr_types(plan, sizes->mbr_types);
  return true;
}

// Before the first write every partition of the disk is let go by the system;
// a busy one stops the run with the disk untouched. The message, or empty.
std::string release_disk(PhysicalDisk& disk) {
  std::string busy;
  if (!disk.handle->release_volumes(&busy) || !disk.handle->release_partitions(&busy)) {
    return with_reason("can't create disk", busy);
  }
  return {};
}

// Writes the new table; the message of the first failing request, or empty.
// The table sectors and the partitions' first sectors are watched from here on.
std::string write_table(PhysicalDisk& disk, const PartitionPlan& plan, const RunSizes& sizes, const UuidSource& uuids,
                        WrittenSectors& written) {
  DriveLayoutInformationEx layout;
  build_layout(plan.count, sizes.mbr_types, sizes.cylinders, disk.geometry.Geometry, &layout);
  written.watch_layout(layout, disk.geometry.Geometry.BytesPerSector);
  DiskDevice& device = *disk.handle;
  // A signature of its own for every disk: two sticks of one run never share
  // their partitions' ids.
  layout.Signature = uuids.disk_signature(device.identity());
  if (!disk_wipe_old_gpt(disk)) return with_reason("can't create disk", device.last_failure());
  if (!disk_create(disk, layout.Signature)) return with_reason("can't create disk", device.last_failure());
  if (!disk_update_properties(disk)) return with_reason("can't update disk properties", device.last_failure());
  if (!disk_set_layout(disk, layout, layout_request_bytes(layout.PartitionCount))) {
    return with_reason("can't write partition table", device.last_failure());
  }
  if (!disk_update_properties(disk)) return with_reason("can't update disk properties", device.last_failure());
  return {};
}

// The capacity check of a block device before the table. A disk measured by
// its real capacity from then on gets its equal sizes again, and the plan is
// checked again on it.
// *shown: the host has shown the refusal already.
WriteRefusal capacity_before_table(JobHost& host, PhysicalDisk& disk, int drive_number, PartitionPlan& plan,
                                   DiskGeometryEx* geometry, RunSizes* sizes, bool* shown) {
  const CapacityVerdict capacity = check_capacity_before_table(host, disk, drive_number, geometry);
  *shown = capacity.shown;
  if (!capacity.refusal.empty()) return {capacity.refusal, {}};
  if (!capacity.shrunk) return {};
  if (!plan.different_sizes) equal_sizes(plan, geometry->Geometry, sizes);
  if (WriteRefusal refusal = check_before_write(plan, sizes->mbr_types, sizes->cylinders, *geometry); refusal.refused()) {
    return refusal;
  }
  return check_plan_content(plan, sizes->mbr_types, sizes->cylinders, *geometry);
}

// Opens and locks the run's disk. While another program holds it for a
// moment, the status line says that the run waits for it.
std::unique_ptr<DiskSession> open_session(JobHost& host, const DiskTarget& target, WrittenSectors& written,
                                          std::string* failure, std::string* why) {
  bool waited = false;
  const auto waiting = [&] {
    waited = true;
    host.set_status("Waiting for Disk " + std::to_string(target.drive_number) + " ...");
  };
  std::unique_ptr<DiskSession> session =
      DiskSession::open(noting_writes(target.open(why), written), target.drive_number, failure, target.lock_wait, waiting,
                        target.seams);
  if (waited && session) host.set_status("");
  return session;
}

// Starts the worker and serves the window until it has stored its result.
void run_worker(JobHost& host, const PartitionPlan& plan, DiskSession& session, const FormatEntries& entries,
                FormatJobState& state) {
  state.worker_result.store(kWorkerRunning);
  try {
    std::thread worker(format_worker, std::ref(host), std::cref(plan), std::ref(session), std::cref(entries),
                       std::ref(state.worker_result));
    host.wait_for_worker(state.worker_result);
    // The worker ends right after storing its result; joining keeps the host
    // and the plan alive for as long as it can touch them.
    worker.join();
  } catch (const std::system_error&) {
    // No thread could be started: the same loop runs here instead.
    format_worker(host, plan, session, entries, state.worker_result);
  }
}

}  // namespace

DiskTarget drive_target(int drive_number) {
  return {drive_number, [drive_number](std::string* why) { return open_for_formatting(drive_number, why); }};
}

DiskTarget pinned_target(int drive_number, const std::string& kernel_name) {
  // Through the installed provider when there is one (a test's, or the udisks2
  // service for a user who is not root); directly otherwise, with the reason.
  if (drive_provider_installed()) {
    return {drive_number, [drive_number, open = pinned_drive_provider(drive_number, kernel_name)](std::string* why) {
              std::unique_ptr<DiskDevice> disk = open(drive_number, true);
              if (!disk && why) *why = drive_provider_refusal();
              return disk;
            }};
  }
  return {drive_number, [kernel_name](std::string* why) { return open_named_system_disk(kernel_name, true, why); }};
}

void run_format_job(JobHost& host, PartitionPlan& plan, std::optional<int> selection, FormatJobState& state,
                    const FormatEntries& entries) {
  if (!selection) {
    host.show_message("Please select Disk");
    state.outcome = JobOutcome::Stopped;
    return;
  }
  run_format_job(host, plan, drive_target(*selection), state, entries);
}

void run_format_job(JobHost& host, PartitionPlan& plan, const DiskTarget& target, FormatJobState& state,
                    const FormatEntries& entries) {
  state.selected_disk = target.drive_number;
  const ContentReadForRun content_read(plan);
  host.begin_wait_cursor();
  std::string failure;
  std::string why;
  WrittenSectors written;  // outlives the session, whose device notes the writes in it
  std::unique_ptr<DiskSession> session;
  host.run_off_window([&] { session = open_session(host, target, written, &failure, &why); });
  if (!session) return stop_run(host, session, state, with_reason(failure, why));
  PhysicalDisk& disk = session->disk();
  DiskGeometryEx geometry;
  if (!disk_get_geometry(disk, &geometry)) return stop_run(host, session, state, "can't get drive geometry");
  if (!host.fixed_disks_allowed() && geometry.Geometry.MediaType != RemovableMedia) {
    return stop_run(host, session, state, with_reason("Selected Disk is not a removable medium", host.fixed_disk_hint()));
  }
  RunSizes sizes;
  equal_sizes(plan, geometry.Geometry, &sizes);
  host.end_wait_cursor();

  // A disk with fewer whole cylinders than partitions cannot hold the plan
  // whatever sizes are entered: refused before the sizes dialog opens.
  std::string reason;
  if (plan.different_sizes && geometry.Geometry.Cylinders < plan.count &&
      !check_layout_fits(plan.count, sizes.cylinders, geometry.Geometry, &reason)) {
    return stop_run(host, session, state, reason, false);
  }
  if (plan.different_sizes && !ask_sizes(host, plan, geometry.Geometry, &sizes)) {
    end_session(host, session);
    state.outcome = JobOutcome::Cancelled;
    return;
  }
  // A plan the disk cannot hold, a partition its formatter would refuse, a
  // label its file system cannot take: refused before anything is written.
  if (const WriteRefusal refusal = check_before_write(plan, sizes.mbr_types, sizes.cylinders, geometry);
      refusal.refused()) {
    return stop_run(host, session, state, refusal.message, false, refusal.partition);
  }
  if (const WriteRefusal refusal = check_plan_content(plan, sizes.mbr_types, sizes.cylinders, geometry);
      refusal.refused()) {
    return stop_run(host, session, state, refusal.message, false, refusal.partition);
  }
  if (!host.confirm_format(warning_text(state.selected_disk, *disk.handle), geometry.Geometry.MediaType == RemovableMedia)) {
    end_session(host, session);
    state.outcome = JobOutcome::Cancelled;
    return;
  }

  host.begin_wait_cursor();
  host.run_off_window([&] { failure = release_disk(disk); });
  if (!failure.empty()) return stop_run(host, session, state, failure);
  // The probe writes (and puts back) blocks all over the disk: only once
  // nothing of the disk is mounted or open any more. A refusal leaves the
  // disk's bytes as they were, and the hand-back shows the system its
  // partitions again.
  WriteRefusal capacity;
  bool refusal_shown = false;
  host.run_off_window([&] {
    capacity = capacity_before_table(host, disk, state.selected_disk, plan, &geometry, &sizes, &refusal_shown);
  });
  if (capacity.refused()) {
    return stop_run(host, session, state, refusal_shown ? std::string() : capacity.message, true, capacity.partition);
  }
  host.set_status("Writing Partition Table ...");
  host.run_off_window([&] { failure = write_table(disk, plan, sizes, session->seams().uuids, written); });
  if (!failure.empty()) return stop_run(host, session, state, failure);
  disk_pause(disk);
  host.end_wait_cursor();

  host.enable_window(false);
  run_worker(host, plan, *session, entries, state);
  host.enable_window(true);

  host.set_status("Remount Drive ...");
  const bool formatted = state.worker_result.load() == kWorkerAllFormatted;
  bool flushed = false;
  bool partitions_seen = false;
  std::string unverified;
  std::string unflushed;
  host.run_off_window([&] {
    flushed = remount_disk(*session);
    // What was written is read back from the medium while the disk is still ours.
    if (formatted && flushed) {
      unverified = verify_written(session->device(), state.selected_disk, geometry.Geometry.BytesPerSector, written);
    }
    if (!flushed) unflushed = with_reason("can't flush device", session->device().last_failure());
    partitions_seen = hand_back_disk(session);
  });
  host.set_status("");
  if (!formatted) {
    state.outcome = JobOutcome::Failed;  // the formatter that failed has said why
  } else if (!flushed) {
    host.show_message(unflushed);
    state.outcome = JobOutcome::Failed;
  } else if (!unverified.empty()) {
    host.show_message(unverified);
    state.outcome = JobOutcome::Failed;
  } else {
    host.show_message(with_reason("USB Stick successfully formatted", partitions_seen ? "" : kPartitionsNotSeenYet),
                      MessageIcon::Information);
    state.outcome = JobOutcome::Formatted;
  }
}

}  // namespace kelvorn
