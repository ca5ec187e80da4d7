// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/udev_presence.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace kelvorn {

// Tells whether udev is at work by connecting to its control socket, and whether it watches a disk
// by the links it keeps under /run.
bool udev_runs() {
  const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  // With no socket to try, the file's presence has to do.
  if (probe < 0) return access("/run/udev/control", F_OK) == 0;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, "/run/udev/control", sizeof address.sun_path - 1);
  const bool answered = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return answered;
}

bool watched_by_udev(const std::string& number) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/run/udev/watch", error)) {
    std::error_code link_error;
    // An entry that is no link, or has just vanished, reads as an empty path and matches nothing.
    if (std::filesystem::read_symlink(entry.path(), link_error).string() == "b" + number) return true;
  }
  return false;
}

}  // namespace kelvorn
