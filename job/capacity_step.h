// SPDX-License-Identifier: GPL-3.0-or-later
// The run's step before the table: a block device's real capacity is checked
// (as the host asks), and a disk that holds less than it reports is refused or,
// when the host asks for it, measured by its real capacity from then on.
#pragma once

#include <string>

#include "disk/disk.h"
#include "job/job_host.h"

namespace kelvorn {

struct CapacityVerdict {
  Outcome refusal;      // what stops the run; none to go on
  bool shrunk = false;  // *geometry now describes the real capacity only
  bool shown = false;   // the host has shown the refusal already
};

// `state_folder` is where the check keeps its undo file (Seams::state_folder).
CapacityVerdict check_capacity_before_table(JobHost& host, PhysicalDisk& disk, int drive_number,
                                            const std::string& state_folder, DiskGeometryEx* geometry);

}  // namespace kelvorn
