// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/disk_claim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "os/linux/disk_enumeration.h"
#include "base/printable.h"
#include "os/volumes.h"

namespace kelvorn {

namespace {

int open_exclusive(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether the system's own use of the disk's parts keeps the whole disk from
// being claimed: a filesystem mounted from it, a swap area on it, or a
// partition held by a device-mapper or md volume. The run deals with those
// (unmounts, or refuses naming the partition) and claims the disk after.
// A program's own exclusive open is none of these: the disk is in use.
bool own_parts_claimed(const std::string& kernel_name) {
  if (!volumes_on_disk(kernel_name).empty() || !swaps_on_disk(kernel_name).empty()) return true;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/block/" + kernel_name, error)) {
    if (read_sysfs(entry.path().string() + "/partition").empty()) continue;
    std::error_code empty_error;
    if (!std::filesystem::is_empty(entry.path() / "holders", empty_error) && !empty_error) return true;
  }
  return false;
}

std::string in_use_text(const std::string& kernel_name) {
  std::string holder = disk_holder(kernel_name);
  return printable("/dev/" + kernel_name) + ": the disk is in use (" +
         (holder.empty() ? std::string("another program holds it open exclusively") : "held by " + printable(holder)) +
         ")";
}

}  // namespace

std::string disk_holder(const std::string& kernel_name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/block/" + kernel_name + "/holders", error)) {
    std::string holder = entry.path().filename().string();
    std::string mapped = read_sysfs("/sys/block/" + holder + "/dm/name");
    return mapped.empty() ? holder : holder + " (" + mapped + ")";
  }
  return {};
}

DiskClaim::~DiskClaim() { release(); }

void DiskClaim::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Outcome DiskClaim::take(const std::string& kernel_name) {
  name_ = kernel_name;
  fd_ = open_exclusive("/dev/" + kernel_name);
  if (fd_ >= 0) return {};
  const int reason = errno;
  if (reason == EBUSY && own_parts_claimed(kernel_name)) return {};
  return system_failure(reason == EBUSY ? in_use_text(kernel_name)
                                        : printable("/dev/" + kernel_name) + ": can't claim the disk: " +
                                              std::strerror(reason));
}

Outcome DiskClaim::claim_released() {
  if (fd_ >= 0 || name_.empty()) return {};
  fd_ = open_exclusive("/dev/" + name_);
  if (fd_ >= 0) return {};
  return system_failure(errno == EBUSY ? in_use_text(name_) : printable("/dev/" + name_) + ": " + std::strerror(errno));
}

}  // namespace kelvorn
