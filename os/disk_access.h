// SPDX-License-Identifier: GPL-3.0-or-later
// How a front end reaches the machine's disks, chosen once in main(): directly
// (root or administrator, or image mode), through the udisks2 service (on
// Linux, anyone else when the service is on the system bus), or not at all
// (then the front ends say so instead of listing nothing). The choice is the
// disk source main() passes down.
#pragma once

#include <memory>
#include <string>

#include "os/disk_namespace.h"
#include "base/seams.h"

namespace kelvorn {

// What the front ends say instead of an empty disk list when they can reach no disk.
constexpr const char* kNoDiskAccessText = "Run as administrator, or start the udisks2 service, to see disks";

enum class DiskAccess {
  Direct,  // open the block devices (root), or image files (image mode)
  Udisks,  // through the udisks2 service
  None,    // neither: not root and no service
};

class FrontEndDiskAccess {
 public:
  // Chooses from the context main() read: image mode (its image folder) opens
  // the image files directly, and the service's disks include its loop names.
  explicit FrontEndDiskAccess(const RunContext& context);
  ~FrontEndDiskAccess();
  FrontEndDiskAccess(const FrontEndDiskAccess&) = delete;
  FrontEndDiskAccess& operator=(const FrontEndDiskAccess&) = delete;

  DiskAccess access() const { return access_; }
  // The disks as the choice reaches them; the source keeps the service it
  // goes through for as long as any copy of it lives. With no way to the
  // disks, the machine's disks, which then refuse with the system's reason.
  const DiskSource& disks() const { return disks_; }

 private:
  struct Service;  // the disk service's provider, when the disks go through it

  DiskAccess access_ = DiskAccess::Direct;
  DiskSource disks_;
  std::shared_ptr<Service> service_;
};

}  // namespace kelvorn
