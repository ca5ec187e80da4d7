// SPDX-License-Identifier: GPL-3.0-or-later
// Watches the system for disks that appear, go away or change their medium
// (a stick plugged in or pulled): a udev monitor of whole-disk block devices.
// The owner polls fd() for readability and then calls take_events().
#pragma once

#include <memory>

namespace kelvorn {

class DiskWatch {
 public:
  // Null when the system offers no udev monitor (no udev, no netlink socket).
  static std::unique_ptr<DiskWatch> start();
  ~DiskWatch();
  DiskWatch(const DiskWatch&) = delete;
  DiskWatch& operator=(const DiskWatch&) = delete;

  // Readable when events are waiting.
  int fd() const;
  // Reads every waiting event; true when any of them added, removed or changed a disk.
  bool take_events();

 private:
  struct Handles;
  explicit DiskWatch(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

}  // namespace kelvorn
