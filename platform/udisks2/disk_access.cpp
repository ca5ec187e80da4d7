// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/udisks2/disk_access.h"

#include <unistd.h>

#include <cstdlib>


namespace kelvorn {

namespace {

bool image_mode() {
  const char* folder = std::getenv(kImageDirVariable);
  return folder && *folder;
}

}  // namespace

FrontEndDiskAccess::FrontEndDiskAccess() {
  bool root = ::geteuid() == 0;
  std::string why;
  if (!root && !image_mode()) udisks_ = UdisksProvider::connect(&why);
  access_ = choose_disk_access(root, image_mode(), udisks_ != nullptr);
  if (access_ == DiskAccess::Udisks) {
    installed_.emplace(udisks_->drive_provider());
  } else {
    udisks_.reset();
  }
}

}  // namespace kelvorn
