// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's disks in system mode, from sysfs (/sys/block).
//
// A disk is a whole-disk block device with a size above zero. Left out: RAM
// disks (ram*, zram*), optical drives (sr*, and any SCSI device of type 5),
// device-mapper and software RAID volumes (dm-*, md*), which are no physical
// disks. Partitions never appear in /sys/block.
//
// Drive numbers follow the kernel names in natural order (digit runs compare
// as numbers: loop2 before loop10, sda before sdb before vda); only the first
// 20 disks get a number. A disk that appears or goes away moves the numbers of
// the disks after it.
#pragma once

#include <string>
#include <vector>

#include "os/system_drives.h"

namespace kelvorn {

// The kernel names ("sda", "loop0") of the disks, in drive-number order.
std::vector<std::string> system_disk_names();

// True when a /sys/block entry is a disk in the sense above (`sys_block` is the
// folder holding the entry, for tests).
bool is_listed_disk(const std::string& sys_block, const std::string& name);

// Natural order of kernel names.
bool natural_less(const std::string& a, const std::string& b);

// The identity of disk `name` from sysfs (`sys_block` is the folder holding
// the entry, for tests): device/vendor, device/model, device/serial.
DiskIdentity system_disk_identity(const std::string& sys_block, const std::string& name);

// Reads a small sysfs attribute, trailing white space removed; empty when missing.
std::string read_sysfs(const std::string& path);

}  // namespace kelvorn
