// SPDX-License-Identifier: GPL-3.0-or-later
// The run's step before the table: a block device's real capacity is checked
// (as the host asks), and a disk that holds less than it reports is refused or,
// when the host asks for it, measured by its real capacity from then on.
#pragma once

#include <string>

#include "base/seams.h"
#include "disk/disk.h"
#include "job/job_host.h"

namespace kelvorn {

struct CapacityVerdict {
  Outcome refusal;      // what stops the run; none to go on
  bool shrunk = false;  // *geometry now describes the real capacity only
  bool shown = false;   // the host has shown the refusal already
  bool stopped = false; // the user stopped the check; every probed block holds its contents again
};

// The check keeps its undo file in the seams' state folder. The disk is
// rewritten next, so a genuine one does not get the probe blocks' originals
// back; the markers' run id comes from the seams' UUID source, so that what a
// reproducible run leaves is the same byte for byte every time.
CapacityVerdict check_capacity_before_table(JobHost& host, PhysicalDisk& disk, int drive_number, const Seams& seams,
                                            DiskGeometryEx* geometry);

}  // namespace kelvorn
