// SPDX-License-Identifier: GPL-3.0-or-later
// Windows has no disk service between the program and its disks: they are
// opened directly, and opening a physical drive needs an administrator.
#include "os/disk_access.h"

namespace kelvorn {

struct FrontEndDiskAccess::Service {};

FrontEndDiskAccess::FrontEndDiskAccess(const RunContext& context) : disks_(DiskSource::direct(context.image_folder)) {}
FrontEndDiskAccess::~FrontEndDiskAccess() = default;

}  // namespace kelvorn
