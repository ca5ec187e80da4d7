// SPDX-License-Identifier: GPL-3.0-or-later
// What the format entries share: the run around one partition's format (told
// as a step the user waits for, one message on failure), the checks on the disk before anything is
// written, and the partition's bounded view handed to the formatter.
#pragma once

#include <functional>
#include <string>

#include "disk/disk_session.h"
#include "base/failure.h"
#include "job/run_events.h"

namespace kelvorn {

// A formatter over a partition's view: nothing on success, else its failure.
using PartitionFormatter = std::function<Outcome(PartitionView& view, const DiskGeometryEx& geometry)>;

// When the formatter's refresh of the disk comes: FAT32 pauses first, then
// refreshes; ext2 refreshes, then pauses. Either way the partition is flushed
// to the medium just before the refresh.
enum class RefreshOrder { PauseThenRefresh, RefreshThenPause };

// Formats the partition `window` names through its view, as a step the user
// waits for (Working), the run having checked the disk and laid out the table
// already; then the message of the failure, if any. True when
// there was none. The run puts everything on the medium once, at its end.
bool format_session_partition(RunEvents& host, DiskSession& session, const PartitionWindow& window,
                              const DiskGeometryEx& geometry, const PartitionFormatter& format);

// As a step the user waits for, checks drive `drive_number` of `disks`, opened
// (and locked) for this call alone, formats layout entry `entry_index` through
// its view, then refreshes the disk; then the message of the first failure, if any ("can't open device" when the drive cannot be opened). True
// when there was none. The session's views carry `seams`.
bool format_drive_partition(RunEvents& host, const DiskSource& disks, int drive_number, int entry_index,
                            const PartitionFormatter& format, RefreshOrder order, const Seams& seams = {});

// The checks before a format, in order: the disk's geometry (into *geometry),
// that it is removable unless the host allows every disk, its layout, and that
// layout entry `entry_index` is a used partition (offset above 0, at least
// 1 KiB), whose place becomes *window. Nothing when all pass, else the failure
// (for an unused entry, why it is unused as its reason).
Outcome select_partition(RunEvents& host, PhysicalDisk& disk, int entry_index, DiskGeometryEx* geometry,
                         PartitionWindow* window);

}  // namespace kelvorn
