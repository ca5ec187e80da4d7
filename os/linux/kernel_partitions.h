// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping the kernel's partition devices in step with the MBR table or GPT on a block
// device: what the kernel should show for the table, what it shows (sysfs), and
// making the two match.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/busy_wait.h"
#include "base/disk_device.h"
#include "table/numbered_partitions.h"

namespace kelvorn {

// One partition device, in 512-byte units as the kernel counts; the kernel
// numbers a table's partitions as the table's own reading does
// (table/numbered_partitions.h: table_partitions says what it should show).
using KernelPartition = NumberedPartition;

// The partition devices of /sys/block/<name>, sorted by number.
std::vector<KernelPartition> partitions_in_sysfs(const std::string& name);

// Deletes and adds partitions of disk `name` one by one (BLKPG through `fd`,
// which may be read only) until the kernel shows `table`. True when it does.
bool align_kernel_partitions(int fd, const std::string& name, const std::vector<KernelPartition>& table);

// After the table on `disk` changed: BLKRRPART, then, where the kernel's
// partitions still differ from the table (and the disk has an MBR table),
// deletes and adds partitions one by one with BLKPG. True when they match.
bool reload_kernel_partitions(DiskDevice& disk, int fd, const std::string& name);

// "/dev/sdb2", "/dev/loop0p5": the device of partition `number` of the disk.
std::string partition_device_path(const std::string& name, int number);

// Before the first write: has the kernel drop every partition of the disk
// (BLKPG) and unmounts its filesystems, then runs `then` (when given) with
// the partitions gone. A partition open for a moment (a probe) is waited for
// as `wait` says. Whatever can refuse comes before the first unmount: a
// swap area in use, a partition that is busy without being mounted (open,
// held by a device-mapper or md user). When something refuses later (a
// filesystem stays mounted, an unmounted partition is still open, `then`
// fails), the dropped partitions are added back as they were and the
// filesystems mounted again. Fails, naming what is in use; the disk itself
// is never touched.
Outcome release_kernel_partitions(int fd, const std::string& name, const std::function<Outcome()>& then = nullptr,
                                  const BusyWait& wait = {});

// The partitions of the table on `disk` now, compared later with what the
// kernel shows of disk `name`, once the disk is closed and udev has settled.
// Where they differ (udev had the kernel re-read a table it does not parse),
// the check has BlockDevice::put_partitions_in_line() put them in line again
// (under the disk's lock, with the table read again). True when they match
// then (or the disk holds no table of ours).
std::function<bool()> kernel_partitions_check(DiskDevice& disk, const std::string& name);

// Waits, at most `timeout_ms`, until the kernel's partitions match the table.
// Returns at once when the disk has no MBR table.
bool wait_for_kernel_partitions(DiskDevice& disk, const std::string& name, int timeout_ms = 5000);

}  // namespace kelvorn
