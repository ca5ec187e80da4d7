// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/volumes.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/linux/disk_enumeration.h"
#include "base/printable.h"

namespace kelvorn {

namespace {

// mountinfo writes space, tab, newline and backslash in paths as \ooo.
std::string decode_octal(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::all_of(text.begin() + i + 1, text.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
      // Three octal digits make one byte: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space. The loop's
      // own step then passes the fourth character.
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A file that can't be opened gives an empty string, which the callers take as no mounts or no
// swap.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// The whole disk's number comes first, then those of its partitions in directory order. Empty when
// sysfs gives no number for the disk.
std::vector<std::string> disk_device_numbers(const std::string& kernel_name) {
  std::vector<std::string> devices;
  std::string dir = "/sys/block/" + kernel_name;
  std::string whole = read_sysfs(dir + "/dev");
  if (whole.empty()) return devices;
  devices.push_back(whole);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string path = entry.path().string();
    // Only a partition's folder holds a "partition" file; others, such as queue, are passed over.
    if (read_sysfs(path + "/partition").empty()) continue;
    std::string dev = read_sysfs(path + "/dev");
    if (!dev.empty()) devices.push_back(dev);
  }
  return devices;
}

// The result keeps the order of the mount table, which dismount_disk_volumes() relies on when it
// walks it backwards.
std::vector<MountedVolume> volumes_in_mountinfo(const std::string& mountinfo, const std::vector<std::string>& devices) {
  std::vector<MountedVolume> volumes;
  std::istringstream lines(mountinfo);
  std::string line;
  while (std::getline(lines, line)) {
    // mount-id parent-id major:minor root mount-point ...
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point, options, field, type, source, super_options;
    if (!(fields >> id >> parent >> device >> root >> mount_point >> options)) continue;
    if (std::find(devices.begin(), devices.end(), device) == devices.end()) continue;
    // Skips the optional fields, such as "shared:1". Their number varies from none to several, so
    // the lone "-" is the only sure mark before the filesystem type.
    while (fields >> field && field != "-") {
    }
    fields >> type >> source >> super_options;
    volumes.push_back({device, decode_octal(mount_point), decode_octal(root), options, type, super_options});
  }
  return volumes;
}

// Reads sysfs and the mount table afresh on each call, so a second call shows what an unmount
// really changed.
std::vector<MountedVolume> volumes_on_disk(const std::string& kernel_name) {
  std::vector<std::string> devices = disk_device_numbers(kernel_name);
  if (devices.empty()) return {};
  return volumes_in_mountinfo(read_file("/proc/self/mountinfo"), devices);
}

bool holds_mounted_root(const std::string& kernel_name) {
  for (const MountedVolume& volume : volumes_on_disk(kernel_name)) {
    if (volume.mount_point == "/") return true;
  }
  return false;
}

bool dismount_volume(const MountedVolume& volume) {
  // UMOUNT_NOFOLLOW refuses a mount point that is a symbolic link, so no other place is unmounted
  // through it.
  if (umount2(volume.mount_point.c_str(), UMOUNT_NOFOLLOW) == 0) return true;
  return errno == EINVAL || errno == ENOENT;  // no longer a mount point: someone else unmounted it
}

std::vector<std::string> swaps_on_disk(const std::string& kernel_name) {
  std::vector<std::string> swaps;
  std::vector<std::string> devices = disk_device_numbers(kernel_name);
  std::istringstream lines(read_file("/proc/swaps"));
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string path;
    struct stat st {};
    // A swap file is not a block device and is left out here, even when it lies on this disk.
    if (!(fields >> path) || stat(decode_octal(path).c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
    std::string device = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    if (std::find(devices.begin(), devices.end(), device) != devices.end()) swaps.push_back(decode_octal(path));
  }
  return swaps;
}

std::string block_device_path(const std::string& device_number) {
  std::error_code error;
  // The link's last part is the kernel's name: for "8:18" a target ending in sdb/sdb2 gives
  // "/dev/sdb2". Without a link the number itself is returned, so messages still name something.
  std::filesystem::path target = std::filesystem::read_symlink("/sys/dev/block/" + device_number, error);
  if (error || target.filename().empty()) return device_number;
  return "/dev/" + target.filename().string();
}

std::string stays_mounted_text(const MountedVolume& volume) {
  return printable(block_device_path(volume.device)) + " is mounted at " + printable(volume.mount_point) +
         " and stays mounted (in use)";
}

Outcome dismount_disk_volumes(const std::string& kernel_name) {
  std::vector<MountedVolume> volumes = volumes_on_disk(kernel_name);
  // Later mounts go first, since they may sit inside earlier ones. Single results are ignored
  // because the fresh reading below decides.
  for (auto it = volumes.rbegin(); it != volumes.rend(); ++it) dismount_volume(*it);
  volumes = volumes_on_disk(kernel_name);
  if (!volumes.empty()) return system_failure(stays_mounted_text(volumes.front()));
  std::vector<std::string> swaps = swaps_on_disk(kernel_name);
  // Swap is only reported, never switched off.
  if (!swaps.empty()) return system_failure(printable(swaps.front()) + " is in use as swap");
  return {};
}

}  // namespace kelvorn
