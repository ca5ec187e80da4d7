// SPDX-License-Identifier: GPL-3.0-or-later
// Putting back what a run unmounted when it stops before writing: every
// volume is mounted again where it was, with the options it had.
#include <sys/mount.h>

#include <sstream>

#include "os/volumes.h"

namespace kelvorn {

namespace {

struct MountFlag {
  const char* option;
  unsigned long flag;
};

constexpr MountFlag kMountFlags[] = {
    {"ro", MS_RDONLY},         {"nosuid", MS_NOSUID},         {"nodev", MS_NODEV},
    {"noexec", MS_NOEXEC},     {"sync", MS_SYNCHRONOUS},      {"dirsync", MS_DIRSYNC},
    {"noatime", MS_NOATIME},   {"nodiratime", MS_NODIRATIME}, {"relatime", MS_RELATIME},
    {"strictatime", MS_STRICTATIME}, {"lazytime", MS_LAZYTIME}, {"mand", MS_MANDLOCK},
};

// The mount flags of a mount's own options.
unsigned long flags_of(const std::string& options) {
  unsigned long flags = 0;
  std::istringstream parts(options);
  std::string option;
  while (std::getline(parts, option, ',')) {
    for (const MountFlag& known : kMountFlags) {
      if (option == known.option) flags |= known.flag;
    }
  }
  return flags;
}

// The filesystem's options without "rw" and "ro", which the flags carry.
std::string data_of(const std::string& super_options) {
  std::string data;
  std::istringstream parts(super_options);
  std::string option;
  while (std::getline(parts, option, ',')) {
    if (option == "rw" || option == "ro" || option.empty()) continue;
    data += (data.empty() ? "" : ",") + option;
  }
  return data;
}

}  // namespace

bool remount_volume(const MountedVolume& volume, const std::vector<MountedVolume>& remounted) {
  const unsigned long flags = flags_of(volume.mount_options);
  if (volume.root != "/") {
    // A folder of the filesystem: bound from a mount of the whole of it.
    for (const MountedVolume& whole : remounted) {
      if (whole.device != volume.device || whole.root != "/") continue;
      std::string folder = whole.mount_point + volume.root;
      if (::mount(folder.c_str(), volume.mount_point.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
      return (flags & MS_RDONLY) == 0 ||
             ::mount(nullptr, volume.mount_point.c_str(), nullptr, MS_BIND | MS_REMOUNT | flags, nullptr) == 0;
    }
    return false;
  }
  const std::string source = block_device_path(volume.device);
  const std::string data = data_of(volume.super_options);
  return ::mount(source.c_str(), volume.mount_point.c_str(), volume.fs_type.c_str(), flags,
                 data.empty() ? nullptr : data.c_str()) == 0;
}

void dismount_volumes(const std::vector<MountedVolume>& volumes, std::vector<MountedVolume>* unmounted) {
  std::vector<MountedVolume> gone;
  for (auto it = volumes.rbegin(); it != volumes.rend(); ++it) {
    if (::umount2(it->mount_point.c_str(), UMOUNT_NOFOLLOW) == 0) gone.insert(gone.begin(), *it);
  }
  unmounted->insert(unmounted->end(), gone.begin(), gone.end());
}

bool remount_volumes(const std::vector<MountedVolume>& unmounted) {
  bool all = true;
  std::vector<MountedVolume> done;
  for (const MountedVolume& volume : unmounted) {
    if (remount_volume(volume, done)) {
      done.push_back(volume);
    } else {
      all = false;
    }
  }
  return all;
}

}  // namespace kelvorn
