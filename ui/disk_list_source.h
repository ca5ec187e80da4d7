// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window's disk list comes from: every disk there is now,
// removable or not, in drive-number order. Tests give a list of their own.
#pragma once

#include <utility>
#include <vector>

#include "job/disk_list.h"

namespace kelvorn {

class DiskListSource {
 public:
  virtual ~DiskListSource() = default;
  virtual std::vector<DiskListEntry> disks() = 0;
};

// The disks a disk source names, looked up anew each time.
class SourceDiskList : public DiskListSource {
 public:
  explicit SourceDiskList(DiskSource source) : source_(std::move(source)) {}
  std::vector<DiskListEntry> disks() override { return every_disk(source_); }

 private:
  DiskSource source_;
};

}  // namespace kelvorn
