// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/capacity_step.h"

#include "base/size_text.h"
#include "job/capacity_check.h"

namespace kelvorn {

namespace {

// Runs the capacity check as a step of a format run and turns its report into a verdict: go on,
// stop, refuse, or go on with the real size. In the last case the caller's geometry and the disk's
// own copy are both cut down, so that later steps measure by the same size.
void fit_to(std::uint64_t real, DiskGeometryEx* geometry) {
  const std::uint64_t cylinder = static_cast<std::uint64_t>(kTracksPerCylinder) * kSectorsPerTrack *
                                 geometry->Geometry.BytesPerSector;
  geometry->DiskSize = static_cast<std::int64_t>(real);
  geometry->Geometry.Cylinders = static_cast<std::int64_t>(real / cylinder);
}

}  // namespace

CapacityVerdict check_capacity_before_table(JobHost& host, PhysicalDisk& disk, int drive_number,
                                            const Seams& seams, DiskGeometryEx* geometry) {
  const CapacityCheck policy = host.capacity_check();
  // An empty verdict reads the same as a genuine disk: the run goes on with the reported geometry.
  if (policy == CapacityCheck::Off || disk.handle->kernel_name().empty()) return {};
  const std::string n = std::to_string(drive_number);
  host.set_status("Checking the capacity of Disk " + n + " ...");
  // The disk is rewritten next: a genuine one keeps the markers, whose id the
  // UUID seam gives, so that a reproducible run leaves the same bytes every time.
  const CapacityReport report =
      check_capacity(*disk.handle, seams.uuids.probe_run_id(disk.handle->identity()),
                     {seams.state_folder, [&host] { return host.cancel_requested(); }, false});
  host.set_status("");
  if (report.stopped) {
    CapacityVerdict stopped;
    stopped.stopped = true;
    return stopped;
  }
  // `shown` stays false here, so it is left to the caller to show this refusal.
  if (!report.checked) return {Failure("can't check the capacity of Disk " + n, report.failure)};
  if (report.genuine()) return {};
  const std::string real = size_text(report.real);
  const Failure refusal("Disk " + n + " reports " + reported_size_text(report.reported) + " but holds only " + real + "!",
                        host.real_size_advice(real));
  // FitRealSize takes the real size without asking; otherwise the host is offered the choice along
  // with the refusal's text.
  const RealSizeChoice choice = policy == CapacityCheck::FitRealSize ? RealSizeChoice::UseRealSize
                                                                     : host.offer_real_size(refusal.message(), real);
  if (choice == RealSizeChoice::UseRealSize) {
    fit_to(report.real, geometry);
    disk.geometry = *geometry;
    return {{}, true};
  }
  // Only the answer Refused marks the refusal as shown; after any other one the caller still has
  // to show it.
  return {refusal, false, choice == RealSizeChoice::Refused};
}

}  // namespace kelvorn
