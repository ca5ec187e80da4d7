// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/disk_access.h"

#include <unistd.h>

#include "os/udisks2/udisks_provider.h"

namespace kelvorn {

// Connects to udisks2 only for a user who is neither root nor working on an image folder, then
// takes the disks from that service or from the direct source, as choose_disk_access decides.
struct FrontEndDiskAccess::Service {
  std::shared_ptr<UdisksProvider> udisks;
};

FrontEndDiskAccess::FrontEndDiskAccess(const RunContext& context) {
  const bool root = ::geteuid() == 0;
  const bool image_mode = !context.image_folder.empty();
  std::unique_ptr<UdisksProvider> udisks;
  // A failed connection counts as no service, not as an error.
  if (!root && !image_mode) udisks = UdisksProvider::connect(context.udisks_loops).value_or(nullptr);
  access_ = choose_disk_access(root, image_mode, udisks != nullptr);
  if (access_ != DiskAccess::Udisks) {
    disks_ = DiskSource::direct(context.image_folder);
    return;
  }
  service_ = std::make_shared<Service>();
  service_->udisks = std::move(udisks);
  disks_ = udisks_disk_source(service_->udisks);
}

FrontEndDiskAccess::~FrontEndDiskAccess() = default;

}  // namespace kelvorn
