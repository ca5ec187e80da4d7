// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window's disk list comes from: every disk there is now,
// removable or not, in drive-number order. Tests give a source of their own.
#pragma once

#include <vector>

#include "job/disk_list.h"

namespace kelvorn {

class DiskSource {
 public:
  virtual ~DiskSource() = default;
  virtual std::vector<DiskListEntry> disks() = 0;
};

// The system's disks, read directly (the disk namespace).
class SystemDiskSource : public DiskSource {
 public:
  std::vector<DiskListEntry> disks() override { return every_disk(); }
};

}  // namespace kelvorn
