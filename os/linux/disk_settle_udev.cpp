// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/disk_settle.h"

#include <libudev.h>
#include <poll.h>
#include <sys/sysmacros.h>

#include <cstring>

#include "os/linux/disk_enumeration.h"
#include "os/linux/udev_presence.h"

namespace kelvorn {

namespace {

using Clock = std::chrono::steady_clock;

// How long the disk's events must have been quiet, and how long a watched disk
// is given to show the event its closing causes.
constexpr auto kQuiet = std::chrono::milliseconds(150);
constexpr auto kClosingEvent = std::chrono::milliseconds(2000);

// Whether an event's device is the disk numbered `disk_number` ("7:3") or one of its partitions.
bool of_this_disk(udev_device* device, const std::string& disk_number) {
  const char* type = udev_device_get_devtype(device);
  // A partition's event counts for its whole disk. The parent is borrowed from the device and must
  // not be released separately.
  udev_device* disk = type && std::strcmp(type, "partition") == 0
                          ? udev_device_get_parent_with_subsystem_devtype(device, "block", "disk")
                          : device;
  if (!disk) return false;
  dev_t number = udev_device_get_devnum(disk);
  // Builds the same "major:minor" text as the sysfs dev attribute that the constructor reads, so
  // the two compare directly.
  return std::to_string(major(number)) + ":" + std::to_string(minor(number)) == disk_number;
}

}  // namespace

struct DiskSettle::Handles {
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  udev_queue* queue = nullptr;
  ~Handles() {
    if (queue) udev_queue_unref(queue);
    if (monitor) udev_monitor_unref(monitor);
    if (context) udev_unref(context);
  }
};

// Listening starts here, before wait() is called, so events that arrive in between queue up on the
// monitor. If any step fails, handles_ stays null, the local object releases what was opened, and
// wait() returns at once.
DiskSettle::DiskSettle(const std::string& kernel_name) {
  if (kernel_name.empty() || !udev_runs()) return;
  device_number_ = read_sysfs("/sys/block/" + kernel_name + "/dev");
  auto handles = std::make_unique<Handles>();
  handles->context = udev_new();
  if (!handles->context) return;
  handles->monitor = udev_monitor_new_from_netlink(handles->context, "udev");
  handles->queue = udev_queue_new(handles->context);
  if (!handles->monitor || !handles->queue || device_number_.empty() ||
      udev_monitor_filter_add_match_subsystem_devtype(handles->monitor, "block", nullptr) < 0 ||
      udev_monitor_enable_receiving(handles->monitor) < 0) {
    return;
  }
  handles_ = std::move(handles);
}

DiskSettle::~DiskSettle() = default;

void DiskSettle::wait(std::chrono::milliseconds limit) {
  if (!handles_) return;
  const bool watched = watched_by_udev(device_number_);
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + limit;
  // A disk that udev doesn't watch has no closing event to wait for, so only the quiet time and
  // the queue count for it.
  bool closing_seen = !watched;
  Clock::time_point last_event = start;
  while (Clock::now() < deadline) {
    pollfd watch{udev_monitor_get_fd(handles_->monitor), POLLIN, 0};
    // The short timeout lets the checks below run even when no event comes. After events the loop
    // starts over, so the deadline is tested again first.
    if (poll(&watch, 1, 50) > 0) {
      while (udev_device* device = udev_monitor_receive_device(handles_->monitor)) {
        // Other disks' events are taken off the socket too, but they don't restart the quiet time.
        if (of_this_disk(device, device_number_)) {
          closing_seen = true;
          last_event = Clock::now();
        }
        udev_device_unref(device);
      }
      continue;
    }
    const Clock::time_point now = Clock::now();
    // With an event at 300 ms the wait can end from 450 ms on; a watched disk that shows none is
    // held for 2000 ms, unless the limit comes first.
    if (!closing_seen && now - start < kClosingEvent) continue;
    if (now - last_event >= kQuiet && udev_queue_get_queue_is_empty(handles_->queue)) return;
  }
}

}  // namespace kelvorn
