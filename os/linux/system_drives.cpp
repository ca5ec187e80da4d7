// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/system_drives.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "os/linux/block_device.h"
#include "os/linux/disk_enumeration.h"
#include "os/disk_namespace.h"
#include "base/printable.h"

namespace kelvorn {

// Finds whole disks by number, kernel name or path, and opens them as a BlockDevice. A drive
// number is an index into system_disk_names(), which is read anew on each call, so it holds only
// while that list stays the same. A path is first resolved to its device node and then looked up
// in the same list, which yields both number and name.
Result<std::unique_ptr<DiskDevice>> open_system_drive(int drive_number, bool for_writing) {
  std::vector<std::string> disks = system_disk_names();
  if (drive_number < 0 || drive_number >= static_cast<int>(disks.size())) return system_failure({});
  return open_named_system_disk(disks[drive_number], for_writing);
}

Result<std::unique_ptr<DiskDevice>> open_named_system_disk(const std::string& name, bool for_writing) {
  return BlockDevice::open(name, for_writing);
}

namespace {

// The device node of the whole disk sysfs names `name`, checked without opening it.
bool is_whole_disk_node(const std::string& path, const std::string& name) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return false;
  // A partition's node fails here: sysfs keeps sdb1 below sdb, not directly in /sys/block.
  return read_sysfs("/sys/block/" + name + "/dev") ==
         std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

}  // namespace

std::string system_disk_path(const std::string& name) { return "/dev/" + name; }

DiskIdentity identify_system_disk(const std::string& name) { return system_disk_identity("/sys/block", name); }

Result<SystemDisk> system_disk_of_path(const std::string& path) {
  std::error_code ec;
  // Resolves links such as those in /dev/disk/by-id, so the last part of the path is the kernel's
  // name.
  std::filesystem::path real = std::filesystem::canonical(path, ec);
  std::string kernel_name = real.filename().string();
  if (ec || real.parent_path() != "/dev" || !is_whole_disk_node(real.string(), kernel_name)) {
    return system_failure(printable(path) + " is not a whole-disk block device");
  }
  std::vector<std::string> disks = system_disk_names();
  auto it = std::find(disks.begin(), disks.end(), kernel_name);
  // The index counts from 0, and one equal to kMaxDriveNumber still passes.
  if (it == disks.end() || it - disks.begin() > kMaxDriveNumber) {
    return system_failure(printable(path) + " is not one of the disks 'kelvorn-cli list --all' shows");
  }
  return SystemDisk{static_cast<int>(it - disks.begin()), kernel_name};
}

}  // namespace kelvorn
