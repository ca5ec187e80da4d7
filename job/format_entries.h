// SPDX-License-Identifier: GPL-3.0-or-later
// The program's format entries, FAT32, ext2 and exFAT. On their own, the FAT32
// and ext2 entries check the disk, find their partition in the disk's layout,
// format it through the partition's view, refresh the disk and report their own
// failure through the host; within a run, each formats the partition the run
// prepared.
#pragma once

#include <string>

#include "disk/disk_session.h"
#include "disk/partition_view.h"
#include "job/format_host.h"
#include "job/prepared_run.h"

namespace kelvorn {

// drive_number selects "\\.\PhysicalDrive%d" of `disks`; entry_index is the partition's
// entry in the disk's layout; label is the slot's label. True when the
// partition was formatted and the disk refreshed; false after a failure, which
// has already been shown through the host. The file system takes its times
// and UUID from `seams`.
bool format_fat32(FormatterHost& host, const DiskSource& disks, int drive_number, int entry_index,
                  const std::string& label, const Seams& seams = {});
bool format_ext2(FormatterHost& host, const DiskSource& disks, int drive_number, int entry_index,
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

// The same within a run, on the disk its session holds: the partition's files,
// when it has a folder, are written in the same pass.
bool format_fat32_in_session(FormatterHost& host, DiskSession& session, const PartitionJob& job);
bool format_ext2_in_session(FormatterHost& host, DiskSession& session, const PartitionJob& job);
bool format_exfat_in_session(FormatterHost& host, DiskSession& session, const PartitionJob& job);

}  // namespace kelvorn
