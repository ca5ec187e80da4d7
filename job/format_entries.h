// SPDX-License-Identifier: GPL-3.0-or-later
// The program's two format entries, FAT32 and ext2: each checks the disk, finds
// its partition in the disk's layout, formats it through the partition's view,
// refreshes the disk and reports its own failure through the host.
#pragma once

#include <string>

#include "disk/disk_session.h"
#include "job/format_host.h"
#include "disk/partition_view.h"
#include "platform/source_tree.h"

namespace kelvorn {

// drive_number selects "\\.\PhysicalDrive%d"; entry_index is the partition's
// entry in the disk's layout; label is the slot's label. True when the
// partition was formatted and the disk refreshed; false after a failure, which
// has already been shown through the host. The file system takes its times
// and UUID from `seams`.
bool format_fat32(FormatterHost& host, int drive_number, int entry_index, const std::string& label,
                  const Seams& seams = {});
bool format_ext2(FormatterHost& host, int drive_number, int entry_index, const std::string& label,
                 const Seams& seams = {});

// The same on the disk a run's session holds; `progress` hears the long step.
bool format_fat32_in_session(FormatterHost& host, DiskSession& session, int entry_index, const std::string& label,
                             const ProgressFn& progress);
bool format_ext2_in_session(FormatterHost& host, DiskSession& session, int entry_index, const std::string& label,
                            const ProgressFn& progress);

// The formats with the files of `files` written in the same pass.
bool format_fat32_files_in_session(FormatterHost& host, DiskSession& session, int entry_index,
                                   const std::string& label, const SourceTree& files, const ProgressFn& progress);
bool format_ext2_files_in_session(FormatterHost& host, DiskSession& session, int entry_index,
                                  const std::string& label, const SourceTree& files, const ProgressFn& progress);

}  // namespace kelvorn
