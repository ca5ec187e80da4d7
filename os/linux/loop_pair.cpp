// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/loop_pair.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/disk_device.h"
#include "os/linux/disk_enumeration.h"
#include "base/printable.h"

namespace kelvorn {

namespace {

// Treats a loop device and its image file as one disk, going from either to the other through
// sysfs. One lookup takes a file's status and searches the loop devices for it; the other takes an
// open loop device and locks its file. Both compare device and inode numbers, because the path in
// sysfs alone does not prove which file is attached.
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string loop_device_of(const struct stat& file) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("loop", 0) != 0) continue;
    const std::string backing = read_sysfs(entry.path().string() + "/loop/backing_file");
    struct stat st {};
    if (!backing.empty() && ::stat(backing.c_str(), &st) == 0 && same_file(st, file)) return "/dev/" + name;
  }
  return {};
}

Result<int> lock_loop_backing_file(const std::string& kernel_name, int device_fd) {
  if (kernel_name.rfind("loop", 0) != 0) return -1;
  loop_info64 status{};
  if (ioctl(device_fd, LOOP_GET_STATUS64, &status) != 0) return -1;  // no file attached
  const std::string backing = read_sysfs("/sys/block/" + kernel_name + "/loop/backing_file");
  // O_NONBLOCK keeps the open from hanging if the path names a FIFO by now; reading rights are
  // enough for flock.
  int fd = backing.empty() ? -1 : ::open(backing.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st {};
  // The path may name another file by now (renamed, deleted): only the device's own file counts.
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_ino != status.lo_inode ||
      major(st.st_dev) != major(status.lo_device) || minor(st.st_dev) != minor(status.lo_device)) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  int result;
  do {
    // LOCK_NB makes a held lock fail at once; only an interrupting signal leads to another try.
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  // The caller owns the descriptor from here, and closing it lets the lock go.
  if (result == 0) return fd;
  ::close(fd);
  return system_failure("/dev/" + kernel_name + ": the disk is in use (its image file " + printable(backing) +
                        " is locked by another program)");
}

}  // namespace kelvorn
