// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/capacity_job.h"

#include <chrono>
#include <cstdio>

#include "base/size_text.h"
#include "disk/disk.h"
#include "disk/disk_session.h"

namespace kelvorn {

namespace {

// Runs a capacity check of one disk on its own and turns the result into a message. Control passes
// from opening a session, through the refusals and the user's consent, to letting go of the
// volumes and partitions, the check itself and the handing back of the disk. Failures on the way
// leave through one helper that ends the session and shows the reason. The host's working flag is
// on during device work and off while a question or message is up.
std::string disk_title(int drive_number) { return "Disk " + std::to_string(drive_number); }

// Ends the session before the message is shown, so that it does not hold the disk while the user
// reads. A null session is fine here, as after a failed open.
CapacityOutcome stop(JobHost& host, std::unique_ptr<DiskSession>& session, const Failure& failure,
                     bool working) {
  session.reset();
  if (working) host.working(false);
  host.set_status("");
  host.show_message(failure.message());
  return CapacityOutcome::Stopped;
}

// Lets the system go of the disk's volumes and partitions.
Outcome release_for_check(DiskDevice& device, const std::string& title) {
  // An Outcome is empty on success, so the partitions are tried only once the volumes are let go,
  // and the first failure is the one reported.
  Outcome busy = device.release_volumes();
  if (!busy) busy = device.release_partitions();
  if (busy) return busy->under("can't check the capacity of " + title);
  return {};
}

}  // namespace

std::string capacity_report_text(int drive_number, const CapacityReport& report, double seconds) {
  const std::string title = disk_title(drive_number);
  char time[32];
  // Two decimals: 2.346 seconds reads "2.35 s". The size bound cuts a longer text short instead of
  // writing past the buffer.
  std::snprintf(time, sizeof time, "%.2f s", seconds);
  const std::string verdict = report.genuine() ? title + " holds the capacity it reports."
                                               : title + " reports " + reported_size_text(report.reported) +
                                                     " but holds only " + size_text(report.real) + "!";
  // What the check is: a few blocks spread over the disk, written and read
  // back; it finds a disk that holds less than it reports, not bad sectors.
  return verdict + "\n\nReported capacity: " + size_text(report.reported) +
         "\nReal capacity: " + size_text(report.real) + "\n\nA quick check of " + std::to_string(report.probes) +
         " probe blocks in " + time + ", spread over the disk: it finds a disk that holds less than it reports, "
         "not a thorough test of every sector.";
}

CapacityOutcome run_capacity_job(JobHost& host, const DiskTarget& target) {
  const std::string title = disk_title(target.drive_number);
  host.working(true);
  Result<std::unique_ptr<DiskSession>> opened =
      DiskSession::open(target.open(), target.drive_number, target.lock_wait, {}, target.seams);
  // A failed open becomes a null session; `opened` is moved from only on success, so its failure
  // is still there for the message.
  std::unique_ptr<DiskSession> session = opened ? std::move(*opened) : nullptr;
  if (!session) return stop(host, session, opened.failure(), true);
  PhysicalDisk& disk = session->disk();
  if (disk.handle->kernel_name().empty()) {
    return stop(host, session, Failure(title + " is an image file: not checked"), true);
  }
  const Result<DiskGeometryEx> read = disk_get_geometry(disk);
  if (!read) return stop(host, session, Failure("can't get drive geometry"), true);
  const DiskGeometryEx& geometry = *read;
  if (!host.fixed_disks_allowed() && geometry.Geometry.MediaType != RemovableMedia) {
    return stop(host, session, Failure("Selected Disk is not a removable medium", host.fixed_disk_hint()), true);
  }
  host.working(false);
  // The probe writes (and puts back) blocks all over the disk: nothing of it
  // may be mounted meanwhile.
  if (!host.ask_question("Check the capacity of " + title + "?\nIts volumes are unmounted for the check; " +
                         "the data on it is kept.")) {
    // Nothing has been released by this function yet and the working flag is already off, so
    // leaving is enough: the session ends with its pointer.
    return CapacityOutcome::Cancelled;
  }
  host.working(true);
  CapacityReport report;
  double seconds = 0;
  Outcome released;
  released = release_for_check(*disk.handle, title);
  // An empty `released` means that everything was let go; the check must not write its markers
  // otherwise.
  if (!released) {
    host.set_status("Checking the capacity of " + title + " ...");
    const auto start = std::chrono::steady_clock::now();
    // Cancel stops the check between its requests, every probe block put back.
    report = check_capacity(*disk.handle, fresh_probe_run_id(),
                            {target.seams.state_folder, [&host] { return host.cancel_requested(); }});
    // Measured on the steady clock, which a change of the system time does not disturb, and taken
    // before the refresh and the hand-back, so it covers the check alone.
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    disk.handle->refresh();
    // Done before the report is looked at, so a stopped or failed check hands the disk back just
    // as a finished one does.
    hand_back_disk(session);
  }
  if (released) return stop(host, session, *released, true);
  // Asked before `checked`: a stop is the user's own wish and is told as information, not as a
  // failed check.
  if (report.stopped) {
    host.working(false);
    host.set_status("");
    host.show_message(capacity_stopped_text(title), MessageIcon::Information);
    return CapacityOutcome::Stopped;
  }
  if (!report.checked) return stop(host, session, Failure("can't check the capacity of " + title, report.failure), true);
  host.working(false);
  host.set_status("");
  const bool genuine = report.genuine();
  host.show_message(capacity_report_text(target.drive_number, report, seconds),
                    genuine ? MessageIcon::Information : MessageIcon::Warning);
  return genuine ? CapacityOutcome::Genuine : CapacityOutcome::Counterfeit;
}

std::string capacity_stopped_text(const std::string& title) {
  return "Check of " + title + " stopped: every probe block holds its contents again.";
}

}  // namespace kelvorn
