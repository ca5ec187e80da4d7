// SPDX-License-Identifier: GPL-3.0-or-later
// The disk list a front end shows: one entry per disk that can be opened and
// measured, in drive-number order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/disk_namespace.h"
#include "os/system_drives.h"

namespace kelvorn {

struct DiskListEntry {
  int drive_number = 0;   // the entry's item data
  std::string text;       // "Disk %d (%.2lf GB)" from 1 GiB on, else "Disk %d (%.2lf MB)"; then the identity
  std::uint64_t disk_size = 0;
  bool removable = false;
  std::string kernel_name;  // the block device the number named when listed ("sdb"); empty for images
  DiskIdentity identity;    // empty for images
};

// Every disk of `disks` with drive numbers 0 to 19 that can be opened and
// measured, with its identity and text; the disk holding the mounted root
// filesystem left out.
std::vector<DiskListEntry> every_disk(const DiskSource& disks);

// The entries of the list: unless `all`, only the removable disks of `disks`.
// *chosen is the index of the entry to select (the first removable one under
// 33 GiB), or -1.
std::vector<DiskListEntry> listed_disks(const std::vector<DiskListEntry>& disks, bool all, int* chosen);

// listed_disks(every_disk(disks), all, chosen).
std::vector<DiskListEntry> list_disks(const DiskSource& disks, bool all, int* chosen);

// The entry text for a disk of `disk_size` bytes.
std::string disk_list_text(int drive_number, std::uint64_t disk_size);

// What names the disk beside its size: "SanDisk Ultra, /dev/sdb", with
// ", fixed" for a disk that is not removable; for a disk without identity (an
// image) "fixed" when it is not removable, else empty.
std::string disk_identity_text(const DiskIdentity& identity, bool removable);

// The full entry text: disk_list_text, then " - " and the identity, if any.
std::string disk_entry_text(int drive_number, std::uint64_t disk_size, const DiskIdentity& identity, bool removable);

// What names a disk in messages and the warning: "SanDisk Ultra, 14.91 GB,
// /dev/sdb"; an image only its size.
std::string disk_identity_line(const DiskListEntry& entry);

// "Disk 3 (SanDisk Ultra, 14.91 GB, /dev/sdb)": the number beside the identity.
std::string disk_named(const DiskListEntry& entry);

// The same disk, whatever number it has now: the same size, vendor, model and
// serial number, and, for a disk without a serial number, the same kernel name
// (else device file, else, for images, drive number).
bool same_disk(const DiskListEntry& a, const DiskListEntry& b);

// The index of `disk` in `entries`, or -1.
int find_disk(const std::vector<DiskListEntry>& entries, const DiskListEntry& disk);

}  // namespace kelvorn
