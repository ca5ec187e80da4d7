// SPDX-License-Identifier: GPL-3.0-or-later
// One run's hold on one disk: the device opened for formatting and locked for
// the whole run, its geometry, and the partitions it hands to the formatters
// as bounded views. Nothing in it is shared with another session, so several
// disks can be worked on at once, one session each.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "disk/disk.h"
#include "base/busy_wait.h"
#include "disk/partition_view.h"

namespace kelvorn {

class DiskSession {
 public:
  // Takes an opened device for drive `drive_number` and locks it. A disk
  // held elsewhere for a moment (udev probing it) is waited for as `wait`
  // says, `on_waiting` being called once the wait has lasted a while. Refused
  // with the device's refusal when it was not opened, and with "can't open
  // device" and the lock's reason when the disk is in use elsewhere. The
  // session's views carry `seams`.
  static Result<std::unique_ptr<DiskSession>> open(OpenedDisk device, int drive_number, const BusyWait& wait = {},
                                                   const std::function<void()>& on_waiting = {},
                                                   const Seams& seams = {});

  int drive_number() const { return drive_number_; }
  PhysicalDisk& disk() { return disk_; }
  DiskDevice& device() { return *disk_.handle; }
  // The clock and UUID source of the run.
  const Seams& seams() const { return seams_; }

  // A bounded view of the partition the window names, in the disk's sector size.
  PartitionView view_of(const PartitionWindow& window);

 private:
  DiskSession(std::unique_ptr<DiskDevice> device, int drive_number, const Seams& seams);

  PhysicalDisk disk_;
  int drive_number_;
  Seams seams_;
};

// Lets go of the session's disk (closing the session) and waits, bounded, for
// the system to finish its work on it: a service re-reads the table for the
// user, udev probes the disk and its new partitions. True when the system then
// shows the partitions of the table on the disk, or does not partition the disk.
bool hand_back_disk(std::unique_ptr<DiskSession>& session);

// The device of drive `drive_number` of `disks` for formatting, or why it
// cannot be opened.
OpenedDisk open_for_formatting(const DiskSource& disks, int drive_number);

}  // namespace kelvorn
