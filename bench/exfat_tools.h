// SPDX-License-Identifier: GPL-3.0-or-later
// The standard exFAT tools' side of the exFAT benchmark, each step timed with
// what it takes to get its bytes onto the target: mkfs.exfat (exfatprogs)
// with the cluster size and label kelvorn chose, then an fsync of the target;
// and a folder copied with cp through mount.exfat-fuse, then unmounted, the
// driver waited for until it has let go of the device, and the device
// fsynced.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/bench_support.h"

namespace kelvorn::bench {

// An fsync of `path`; false when it cannot be opened or synced.
inline bool fsync_path(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return synced;
}

// mkfs.exfat on the whole of `target`, then an fsync of it. The seconds both
// took, or -1 when either failed.
inline double mkfs_exfat_seconds(const std::string& target, std::uint32_t cluster_bytes, const std::string& label) {
  const auto start = std::chrono::steady_clock::now();
  const ChildRun mkfs = run({"mkfs.exfat", "-c", std::to_string(cluster_bytes), "-L", label, target});
  const bool synced = mkfs.status == 0 && fsync_path(target);
  return synced ? seconds_since(start) : -1;
}

// Whether a process has `path` open (one of its descriptors names it).
inline bool held_open(const std::string& path) {
  DIR* processes = ::opendir("/proc");
  if (!processes) return false;
  bool held = false;
  for (dirent* p; !held && (p = ::readdir(processes)) != nullptr;) {
    if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
    std::error_code ec;
    for (std::filesystem::directory_iterator fd(std::string("/proc/") + p->d_name + "/fd", ec), end; !ec && fd != end;
         fd.increment(ec)) {
      if (std::filesystem::read_symlink(fd->path(), ec).string() == path) {
        held = true;
        break;
      }
    }
  }
  ::closedir(processes);
  return held;
}

// The FUSE driver goes on in the background after an unmount of a file it
// mounted; waits (at most 30 s) until nothing holds `target` open.
inline void wait_released(const std::string& target) {
  for (int tries = 0; tries < 3000 && held_open(target); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The copy onto the block device `device`: mounted, copied, unmounted, the
// driver gone, the device fsynced. False when a step failed.
inline bool fuse_copy_onto(const std::string& device, const std::string& source, const std::string& mount_point) {
  // The driver stays behind as a daemon holding what it inherited: no pipe
  // to read to its end, so through the shell with its output dropped.
  const std::string mount = "mount.exfat-fuse " + device + " " + mount_point + " >/dev/null 2>&1";
  if (std::system(mount.c_str()) != 0) return false;
  const bool copied = run({"cp", "-r", source + "/.", mount_point}).status == 0;
  const bool unmounted = run({"umount", mount_point}).status == 0;
  wait_released(device);
  return copied && unmounted && fsync_path(device);
}

// `source`'s files copied onto the exFAT volume on `target` through
// mount.exfat-fuse at `mount_point`; the seconds from the mount to the
// target's fsync, or -1 when a step failed. The driver mounts only block
// devices for root: an image goes through a loop device attached (and
// detached) in the time.
inline double fuse_copy_seconds(const std::string& target, bool image, const std::string& source,
                                const std::string& mount_point) {
  std::filesystem::create_directories(mount_point);
  const auto start = std::chrono::steady_clock::now();
  const std::string device = image ? attach_loop(target, false) : target;
  if (device.empty()) return -1;
  const bool copied = fuse_copy_onto(device, source, mount_point);
  if (image) detach_loop(device);
  return copied ? seconds_since(start) : -1;
}

}  // namespace kelvorn::bench
