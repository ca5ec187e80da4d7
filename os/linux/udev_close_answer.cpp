// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/udev_close_answer.h"

#include <libudev.h>
#include <poll.h>
#include <sys/sysmacros.h>

#include <cstring>

#include "os/linux/disk_enumeration.h"
#include "os/linux/udev_presence.h"

namespace kelvorn {

namespace {

// Whether the announcement is the "change" of the disk numbered `disk_number` ("7:3").
bool change_of_disk(udev_device* device, const std::string& disk_number) {
  const char* action = udev_device_get_action(device);
  const dev_t number = udev_device_get_devnum(device);
  // The null test must come before strcmp, as a device may carry no action.
  return action && std::strcmp(action, "change") == 0 &&
         std::to_string(major(number)) + ":" + std::to_string(minor(number)) == disk_number;
}

}  // namespace

UdevCloseAnswer::UdevCloseAnswer(const std::string& kernel_name) {
  // Every early return in this constructor leaves device_number_ empty, which makes wait() return
  // true at once.
  if (kernel_name.empty() || !udev_runs()) return;
  const std::string number = read_sysfs("/sys/block/" + kernel_name + "/dev");
  if (number.empty() || !watched_by_udev(number)) return;
  context_ = udev_new();
  // The kernel's own announcements: udev's accounts of them wait for the lock.
  monitor_ = context_ ? udev_monitor_new_from_netlink(context_, "kernel") : nullptr;
  if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", "disk") < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    return;
  }
  // Set last, so a number here tells wait() that the monitor is receiving.
  device_number_ = number;
}

// Also frees what a constructor that gave up halfway had already made.
UdevCloseAnswer::~UdevCloseAnswer() {
  if (monitor_) udev_monitor_unref(monitor_);
  if (context_) udev_unref(context_);
}

bool UdevCloseAnswer::wait(std::chrono::milliseconds limit) {
  if (device_number_.empty()) return true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd watch{udev_monitor_get_fd(monitor_), POLLIN, 0};
    // Waits in slices of 50 ms so that the deadline is looked at in between; a timeout or an
    // interrupted poll just starts another round.
    if (poll(&watch, 1, 50) <= 0) continue;
    // Empties the queue, since the filter lets through announcements of other disks, which are
    // dropped here.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      // Compared before the unref, which may free the device.
      const bool answered = change_of_disk(device, device_number_);
      udev_device_unref(device);
      if (answered) return true;
    }
  }
  return false;
}

}  // namespace kelvorn
