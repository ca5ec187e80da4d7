// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/disk_access.h"

#include <unistd.h>

#include <optional>

#include "platform/udisks2/udisks_provider.h"

namespace kelvorn {

// Chooses the way to the disks once, in the constructor. Only a user other than root, outside
// image mode, tries to connect to the udisks2 service, and choose_disk_access decides from the
// outcome. When the service is chosen, its provider is kept here and installed until the object
// goes.
struct FrontEndDiskAccess::Service {
  std::unique_ptr<UdisksProvider> udisks;
  // Declared after `udisks` so that it is destroyed first, while the provider its callback points
  // to still exists.
  std::optional<ScopedDriveProvider> installed;
};

FrontEndDiskAccess::FrontEndDiskAccess(const RunContext& context) {
  const bool root = ::geteuid() == 0;
  const bool image_mode = !context.image_folder.empty();
  std::string why;
  std::unique_ptr<UdisksProvider> udisks;
  if (!root && !image_mode) udisks = UdisksProvider::connect(context.udisks_loops, &why);
  access_ = choose_disk_access(root, image_mode, udisks != nullptr);
  if (access_ == DiskAccess::Udisks) {
    service_ = std::make_unique<Service>();
    service_->udisks = std::move(udisks);
    UdisksProvider* provider = service_->udisks.get();
    service_->installed.emplace(provider->drive_provider(), [provider] { return provider->last_failure(); });
  }
}

FrontEndDiskAccess::~FrontEndDiskAccess() = default;

std::string FrontEndDiskAccess::last_failure() const {
  return service_ ? service_->udisks->last_failure() : std::string();
}

}  // namespace kelvorn
