// SPDX-License-Identifier: GPL-3.0-or-later
// The program's format entries. On their own (FAT32, ext2), each checks the
// disk, finds its partition in the disk's layout, formats it through the
// partition's view, refreshes the disk and reports its own failure through the
// host; within a run, one entry formats each partition the run prepared with
// the writer of its kind.
#pragma once

#include <string>

#include "disk/disk_session.h"
#include "disk/partition_view.h"
#include "job/run_events.h"
#include "job/prepared_run.h"

namespace kelvorn {

// drive_number selects "\\.\PhysicalDrive%d" of `disks`; entry_index is the partition's
// entry in the disk's layout; label is the slot's label. True when the
// partition was formatted and the disk refreshed; false after a failure, which
// has already been shown through the host. The file system takes its times
// and UUID from `seams`.
bool format_fat32(RunEvents& host, const DiskSource& disks, int drive_number, int entry_index,
                  const std::string& label, const Seams& seams = {});
bool format_ext2(RunEvents& host, const DiskSource& disks, int drive_number, int entry_index,
                 const std::string& label, const Seams& seams = {});

// A partition of a run as its entry gets it: the prepared partition (with its
// folder's files, if any), the disk's geometry and place of the partition as
// the run computed them, and who hears the long step.
struct PartitionJob {
  const PreparedPartition& partition;
  const DiskGeometryEx& geometry;
  PartitionWindow window;
  ProgressFn progress;
};

// The same within a run, on the disk its session holds, with the writer of
// the partition's kind: the partition's files, when it has a folder, are
// written in the same pass.
bool format_in_session(RunEvents& host, DiskSession& session, const PartitionJob& job);

}  // namespace kelvorn
