// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for the system to finish its work on a disk that a run lets go of
// (on Linux: udev; elsewhere there is nothing to wait for).
//
// When the last writer of a disk closes it, udev probes the disk again (and
// may have the kernel re-read its table), then probes every partition; a
// desktop service follows with its own jobs. Until that has passed, the
// partition devices may be missing or about to be replaced. The watch starts
// before the disk is closed so that no event of the closing is missed.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace kelvorn {

class DiskSettle {
 public:
  // Starts watching udev's events of the disk `kernel_name` ("sdb") and its
  // partitions. Does nothing when the name is empty or no udev daemon runs.
  explicit DiskSettle(const std::string& kernel_name);
  ~DiskSettle();
  DiskSettle(const DiskSettle&) = delete;
  DiskSettle& operator=(const DiskSettle&) = delete;

  // After the disk was closed: waits, at most `limit`, until udev has handled
  // the closing (where udev watches the disk for it) and no event of the disk
  // has come for a short while with udev's queue empty.
  void wait(std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::string device_number_;  // "7:3"
};

}  // namespace kelvorn
