// SPDX-License-Identifier: GPL-3.0-or-later
// The Format command: the disk, its checks, the sizes, the prepared run and
// the warning; then the run.
#include "job/format_job.h"

#include <string>

#include "job/capacity_step.h"
#include "job/check_before_write.h"
#include "job/content_check.h"
#include "disk/disk.h"
#include "disk/partition_table.h"
#include "job/run_meter.h"
#include "job/deferred_zeros.h"
#include "job/written_sectors.h"
#include "base/printable.h"
#include "registry/file_systems.h"

namespace kelvorn {

namespace {

// The warning; for an image file, its path after a blank line (where a front
// end shows a disk's identity), so the user sees which file the number means.
std::string warning_text(int drive_number, const DiskDevice& device) {
  std::string n = std::to_string(drive_number);
  std::string text = "WARNING: All data on Disk " + n + " will be deleted!\nDo you really want to format Disk " + n + " ?";
  if (device.kernel_name().empty() && !device.identity().empty()) text += "\n\n" + printable(device.identity());
  return text;
}

// The warning before anything is written: the disk, what is on it now and the
// layout the prepared run writes.
FormatWarning make_warning(PhysicalDisk& disk, const PartitionPlan& plan, const PreparedRun& prepared,
                           const DiskGeometryEx& geometry) {
  FormatWarning warning;
  warning.text = warning_text(prepared.drive_number, *disk.handle);
  warning.removable = geometry.Geometry.MediaType == RemovableMedia;
  warning.disk_size = static_cast<std::uint64_t>(prepared.geometry.DiskSize);
  warning.table = prepared.table.kind;
  warning.planned = planned_partitions(plan, prepared.table);
  read_current_partitions(disk, &warning);
  return warning;
}

// Lets go of the disk of a run that stops early, as after a whole run: where
// the system re-reads a disk once it is let go (udev), the run waits for that
// and shows the kernel the partitions of the table on the disk again.
void end_session(std::unique_ptr<DiskSession>& session) {
  if (session) hand_back_disk(session);
}

// Ends a run before the table: lets go of the disk, ends the step the user waits for,
// clears the status line and shows why (about its partition, if it names
// one); no failure: it was shown already.
RunResult stop_run(JobHost& host, std::unique_ptr<DiskSession>& session, const Outcome& failure,
              bool working = true) {
  end_session(session);
  if (working) host.working(false);
  host.set_status("");
  const std::string message = failure ? failure->message() : std::string();
  if (failure && failure->partition.empty()) host.show_message(message);
  if (failure && !failure->partition.empty()) host.show_partition_message(failure->partition, message);
  return {JobOutcome::Stopped, message, 0};
}

// Ends a run the user backed out of: lets go of the disk; nothing was written.
RunResult cancel_run(std::unique_ptr<DiskSession>& session) {
  end_session(session);
  return {JobOutcome::Cancelled, {}, 0};
}

// Ends a run the user stopped before the table: lets go of the disk and says
// that nothing was written.
RunResult stopped_before_table(JobHost& host, std::unique_ptr<DiskSession>& session, int drive_number,
                               bool working) {
  end_session(session);
  if (working) host.working(false);
  host.set_status("");
  const std::string message = cancelled_before_table_text(drive_number);
  host.show_message(message, MessageIcon::Information);
  return {JobOutcome::Cancelled, message, 0};
}

// The sizes dialog: false when it was cancelled. On OK the types and labels go
// back into the plan (in memory only) and the sizes into the run.
bool ask_sizes(JobHost& host, PartitionPlan& plan, TableKind table, const DiskGeometryEx& geometry_ex,
               RunSizes* sizes) {
  const DiskGeometry& geometry = geometry_ex.Geometry;
  SizesRequest request;
  request.count = plan.count;
  request.bytes_per_cylinder = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes_per_cylinder(geometry)));
  request.fewest_cylinders = fewest_cylinders_by_type(geometry);
  // A table on 1 MiB boundaries may take the sizes in MB.
  request.in_mebibytes = mebibyte_sizes(plan, table, *sizes, geometry_ex, request.mebibytes);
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
    sizes->bytes[k] = k < plan.count ? request.bytes[k] : 0;
  }
  slot_mbr_types(plan, sizes->mbr_types);
  return true;
}

// Before the first write every partition of the disk is let go by the system;
// a busy one stops the run with the disk untouched.
Outcome release_disk(PhysicalDisk& disk) {
  Outcome busy = disk.handle->release_volumes();
  if (!busy) busy = disk.handle->release_partitions();
  if (busy) return busy->under("can't create disk");
  return {};
}

// The capacity check of a block device before the table. A disk measured by
// its real capacity from then on gets its equal sizes again, and the run is
// prepared again on it. *shown: the host has shown the refusal already;
// *stopped: the user stopped the check, and every probed block is back.
Outcome capacity_before_table(JobHost& host, DiskSession& session, PartitionPlan& plan, RunSizes* sizes,
                              std::unique_ptr<PreparedRun>& prepared, bool* shown, bool* stopped) {
  DiskGeometryEx geometry = prepared->geometry;
  const CapacityVerdict capacity = check_capacity_before_table(host, session.disk(), prepared->drive_number,
                                                               session.seams(), &geometry);
  *shown = capacity.shown;
  *stopped = capacity.stopped;
  if (capacity.refusal) return capacity.refusal;
  if (!capacity.shrunk) return {};
  if (!plan.different_sizes) *sizes = equal_sizes(plan, geometry.Geometry);
  Preparation again = prepare(plan, *sizes, geometry, prepared->drive_number);
  if (again.run) {
    prepared = std::move(again.run);
    prepared->real_size_limit = static_cast<std::uint64_t>(geometry.DiskSize);
  }
  return again.refusal;
}

// The bytes the meter plans for a prepared run on `device`.
void plan_meter(RunMeter& meter, JobHost& host, const PreparedRun& prepared, const DiskDevice& device) {
  const auto disk_size = static_cast<std::uint64_t>(prepared.geometry.DiskSize);
  const bool block_device = !device.kernel_name().empty();
  const bool checked = block_device && host.capacity_check() != CapacityCheck::Off;
  meter.plan(checked ? planned_check_bytes(disk_size) : 0, planned_table_bytes(), planned_partition_bytes(prepared),
             planned_read_back_bytes(disk_size, block_device));
}

// Opens and locks the run's disk. While another program holds it for a
// moment, the status line says that the run waits for it.
Result<std::unique_ptr<DiskSession>> open_session(JobHost& host, const DiskTarget& target, WrittenSectors& written,
                                                  RunMeter& meter) {
  OpenedDisk device = target.open();
  KELVORN_TRY(device);
  bool waited = false;
  const auto waiting = [&] {
    waited = true;
    host.set_status("Waiting for Disk " + std::to_string(target.drive_number) + " ...");
  };
  Result<std::unique_ptr<DiskSession>> session = DiskSession::open(
      counting_bytes(noting_writes(deferring_zeros(std::move(*device), written.owed_zeros()), written), meter),
      target.drive_number, target.lock_wait, waiting, target.seams);
  if (waited && session) host.set_status("");
  return session;
}

}  // namespace

DiskTarget drive_target(const DiskSource& disks, int drive_number) { return {disks, drive_number}; }

DiskTarget pinned_target(const DiskSource& disks, int drive_number, const std::string& kernel_name) {
  return {disks.pinned(drive_number, kernel_name), drive_number};
}

RunResult run_format_job(JobHost& host, PartitionPlan& plan, const DiskSource& disks, std::optional<int> selection,
                         const FormatEntry& entry) {
  if (!selection) {
    host.show_message("Please select Disk");
    return {JobOutcome::Stopped, "Please select Disk", 0};
  }
  return run_format_job(host, plan, drive_target(disks, *selection), entry);
}

RunResult run_format_job(JobHost& host, PartitionPlan& plan, const DiskTarget& target, const FormatEntry& entry) {
  const ContentReadForRun content_read(plan);
  host.working(true);
  WrittenSectors written;  // outlives the session, whose device notes the writes in it
  RunMeter meter(host, target.seams.stopwatch);  // outlives the session, whose device counts the bytes in it
  Result<std::unique_ptr<DiskSession>> opened = open_session(host, target, written, meter);
  std::unique_ptr<DiskSession> session = opened ? std::move(*opened) : nullptr;
  if (!session) return stop_run(host, session, opened.failure());
  const int drive = target.drive_number;
  PhysicalDisk& disk = session->disk();
  const Result<DiskGeometryEx> read = disk_get_geometry(disk);
  if (!read) return stop_run(host, session, Failure("can't get drive geometry"));
  const DiskGeometryEx& geometry = *read;
  if (!host.fixed_disks_allowed() && geometry.Geometry.MediaType != RemovableMedia) {
    return stop_run(host, session, Failure("Selected Disk is not a removable medium", host.fixed_disk_hint()));
  }
  RunSizes sizes = equal_sizes(plan, geometry.Geometry);
  if (host.cancel_requested()) return stopped_before_table(host, session, drive, true);
  host.working(false);
  // An MBR asked for on a disk it cannot address: refused before any question.
  TableKind table = TableKind::Mbr;
  if (Outcome refused = run_table_kind(plan, geometry, &table)) return stop_run(host, session, refused, false);

  // A disk with fewer whole cylinders than partitions cannot hold the plan
  // whatever sizes are entered: refused before the sizes dialog opens.
  if (plan.different_sizes && geometry.Geometry.Cylinders < plan.count) {
    if (Outcome refused =
            table_driver(table).check_fits(table_plan_of(plan, table, sizes, geometry.Geometry), geometry)) {
      return stop_run(host, session, refused, false);
    }
  }
  if (plan.different_sizes && !ask_sizes(host, plan, table, geometry, &sizes)) {
    return cancel_run(session);
  }
  // A plan the disk cannot hold, a partition its formatter would refuse, a
  // label its file system cannot take: refused before anything is written.
  Preparation preparation = prepare(plan, sizes, geometry, target.drive_number);
  if (host.cancel_requested()) return stopped_before_table(host, session, drive, false);
  if (!preparation.run) return stop_run(host, session, preparation.refusal, false);
  std::unique_ptr<PreparedRun> prepared = std::move(preparation.run);
  if (!host.confirm_format(make_warning(disk, plan, *prepared, geometry))) {
    return cancel_run(session);
  }
  if (host.cancel_requested()) return stopped_before_table(host, session, drive, false);

  host.working(true);
  plan_meter(meter, host, *prepared, *disk.handle);
  meter.start();
  Outcome busy;
  busy = release_disk(disk);
  if (busy) return stop_run(host, session, busy);
  // The probe writes (and puts back) blocks all over the disk: only once
  // nothing of the disk is mounted or open any more. A refusal leaves the
  // disk's bytes as they were, and the hand-back shows the system its
  // partitions again.
  Outcome capacity;
  bool refusal_shown = false;
  bool check_stopped = false;
  meter.begin(RunStep::Check);
  capacity = capacity_before_table(host, *session, plan, &sizes, prepared, &refusal_shown, &check_stopped);
  if (check_stopped || host.cancel_requested()) return stopped_before_table(host, session, drive, true);
  // Only the real capacity is used: the new layout is shown and asked for again.
  if (!capacity && prepared->real_size_limit > 0) {
    host.working(false);
    if (!host.confirm_format(make_warning(disk, plan, *prepared, geometry))) return cancel_run(session);
    host.working(true);
  }
  // Then the folders, changed since they were read? Refused with nothing written.
  if (!capacity) capacity = check_content_unchanged(*prepared);
  if (capacity) return stop_run(host, session, refusal_shown ? Outcome() : capacity);
  if (host.cancel_requested()) return stopped_before_table(host, session, drive, true);
  host.working(false);
  plan_meter(meter, host, *prepared, *disk.handle);  // on the real capacity, where only that is used

  // Everything is asked and answered: the run itself only tells.
  return run_format(*prepared, session, host, entry, written, meter);
}

}  // namespace kelvorn
