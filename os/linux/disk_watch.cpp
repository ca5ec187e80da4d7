// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/disk_watch.h"

#include <libudev.h>

#include <cstring>

namespace kelvorn {

// Unset members are skipped, so start() can return at any step and leave the release of what it
// has opened to this destructor. The monitor goes before the context it was made from.
struct DiskWatch::Handles {
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  ~Handles() {
    if (monitor) udev_monitor_unref(monitor);
    if (context) udev_unref(context);
  }
};

DiskWatch::DiskWatch(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
DiskWatch::~DiskWatch() = default;

std::unique_ptr<DiskWatch> DiskWatch::start() {
  auto handles = std::make_unique<Handles>();
  handles->context = udev_new();
  if (!handles->context) return nullptr;
  handles->monitor = udev_monitor_new_from_netlink(handles->context, "udev");
  if (!handles->monitor) return nullptr;
  // The filter is set before receiving is enabled, so partition events don't queue up and wake the
  // owner.
  if (udev_monitor_filter_add_match_subsystem_devtype(handles->monitor, "block", "disk") < 0) return nullptr;
  if (udev_monitor_enable_receiving(handles->monitor) < 0) return nullptr;
  return std::unique_ptr<DiskWatch>(new DiskWatch(std::move(handles)));
}

int DiskWatch::fd() const { return udev_monitor_get_fd(handles_->monitor); }

bool DiskWatch::take_events() {
  // The monitor's socket does not block: receiving ends when no event waits.
  bool disks_changed = false;
  // The queue is emptied even after a change was found: an event left behind would keep fd()
  // readable and the owner's poll would return at once.
  while (udev_device* device = udev_monitor_receive_device(handles_->monitor)) {
    const char* action = udev_device_get_action(device);
    if (action && (!std::strcmp(action, "add") || !std::strcmp(action, "remove") || !std::strcmp(action, "change")))
      disks_changed = true;
    udev_device_unref(device);
  }
  return disks_changed;
}

}  // namespace kelvorn
