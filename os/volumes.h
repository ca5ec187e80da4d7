// SPDX-License-Identifier: GPL-3.0-or-later
// The mounted filesystems (volumes) that lie on a disk, and dismounting them.
//
// A volume lies on a disk when the device it is mounted from is the whole disk
// or one of its partitions (matched by major:minor in /proc/self/mountinfo).
#pragma once

#include <string>
#include <vector>

#include "base/failure.h"

namespace kelvorn {

struct MountedVolume {
  std::string device;       // major:minor of the filesystem's device ("7:1")
  std::string mount_point;  // where it is mounted, escapes decoded
  std::string root;         // the folder of the filesystem mounted there ("/" for all of it)
  std::string mount_options;  // the mount's own options ("rw,nosuid,relatime")
  std::string fs_type;        // "ext2", "vfat"
  std::string super_options;  // the filesystem's options ("rw,errors=remount-ro")
};

// The devices of a disk: the whole disk and every partition sysfs shows ("8:16", "8:17", ...).
std::vector<std::string> disk_device_numbers(const std::string& kernel_name);

// The volumes mounted from the disk `kernel_name` ("sdb"), in mount order.
std::vector<MountedVolume> volumes_on_disk(const std::string& kernel_name);

// Whether the system's root filesystem ("/") is mounted from the disk
// `kernel_name`: the system's own disk, which is never offered. Always false
// on Windows, whose system disk is not removable.
bool holds_mounted_root(const std::string& kernel_name);

// Parses mountinfo text and keeps the mounts of the given devices (for tests).
std::vector<MountedVolume> volumes_in_mountinfo(const std::string& mountinfo, const std::vector<std::string>& devices);

// Unmounts one volume (never lazily: a detached filesystem could still write to
// the disk). False when it stays mounted.
bool dismount_volume(const MountedVolume& volume);

// Mounts a volume that was unmounted again where it was, with its options
// (a mount of a folder of the filesystem as a bind mount of that folder from
// the filesystem's first mount). False when the system refuses.
bool remount_volume(const MountedVolume& volume, const std::vector<MountedVolume>& remounted);

// Unmounts the volumes, the latest mount first, and appends those that were
// unmounted to *unmounted (in mount order) so that they can be put back.
void dismount_volumes(const std::vector<MountedVolume>& volumes, std::vector<MountedVolume>* unmounted);

// Mounts every volume of the list again, in order. False when one could not be.
bool remount_volumes(const std::vector<MountedVolume>& unmounted);

// The swap areas in use that lie on the disk (their paths in /proc/swaps).
std::vector<std::string> swaps_on_disk(const std::string& kernel_name);

// Unmounts every volume of the disk, the latest mount first. Succeeds when
// none stays mounted and no swap area of the disk is in use (swap is never
// turned off here: the system may need it); otherwise the failure names the
// first one that stays ("/dev/sdb1 is mounted at /media/stick").
Outcome dismount_disk_volumes(const std::string& kernel_name);

// "/dev/sdb1 is mounted at /media/stick and stays mounted (in use)": a
// volume that an unmount left in place.
std::string stays_mounted_text(const MountedVolume& volume);

// "/dev/sdb1" for a block device number ("8:17"); the number itself when sysfs does not know it.
std::string block_device_path(const std::string& device_number);

}  // namespace kelvorn
