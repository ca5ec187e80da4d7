// SPDX-License-Identifier: GPL-3.0-or-later
// udev's answer to a writer closing a disk it watches. Where nobody holds the
// disk's lock, udev has the kernel re-read the partition table (the kernel
// drops every partition and adds those it parses of the table, none where it
// parses no tables at all); while the lock is held, it leaves the table alone
// and asks for the disk to be probed again instead, once the lock is let go.
// Either way the kernel announces a "change" of the disk: that is the answer.
#pragma once

#include <chrono>
#include <string>

struct udev;
struct udev_monitor;

namespace kelvorn {

class UdevCloseAnswer {
 public:
  // Starts listening to the kernel's announcements of the disk `kernel_name`
  // ("sdb"), before the closing. Listens to nothing where no udev daemon runs
  // or udev does not watch the disk: no answer comes then.
  explicit UdevCloseAnswer(const std::string& kernel_name);
  ~UdevCloseAnswer();
  UdevCloseAnswer(const UdevCloseAnswer&) = delete;
  UdevCloseAnswer& operator=(const UdevCloseAnswer&) = delete;

  // After the closing: waits, at most `limit`, for the disk's "change". True
  // when it came or none is to come; false when the limit passed.
  bool wait(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

 private:
  udev* context_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::string device_number_;  // "7:3"
};

}  // namespace kelvorn
