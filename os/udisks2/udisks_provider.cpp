// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/udisks2/udisks_provider.h"

#include "os/linux/disk_enumeration.h"

namespace kelvorn {

DiskAccess choose_disk_access(bool root, bool image_mode, bool udisks_present) {
  if (root || image_mode) return DiskAccess::Direct;
  return udisks_present ? DiskAccess::Udisks : DiskAccess::None;
}

Result<std::unique_ptr<UdisksProvider>> UdisksProvider::connect(const std::string& loop_names) {
  Result<std::unique_ptr<UdisksClient>> client = UdisksClient::connect();
  KELVORN_TRY(client);
  return std::unique_ptr<UdisksProvider>(new UdisksProvider(std::move(*client), loop_names_from(loop_names.c_str())));
}

UdisksProvider::UdisksProvider(std::shared_ptr<UdisksClient> client, std::vector<std::string> loop_names)
    : client_(std::move(client)), loop_names_(std::move(loop_names)) {}

std::vector<UdisksDisk> UdisksProvider::disks() {
  const Result<UdisksObjects> objects = client_->objects();
  if (!objects) return {};
  return whole_disks(*objects, loop_names_);
}

Result<std::unique_ptr<UdisksDevice>> UdisksProvider::open(const std::string& kernel_name, bool for_writing) {
  std::unique_ptr<UdisksDevice> device;
  std::string reason = "the udisks2 service offers no such disk";
  for (const UdisksDisk& disk : disks()) {
    if (disk.kernel_name != kernel_name) continue;
    Result<std::unique_ptr<UdisksDevice>> opened = UdisksDevice::open(client_, disk, for_writing);
    if (opened) device = std::move(*opened);
    else reason = opened.failure().reason;
  }
  if (!device) return system_failure("/dev/" + kernel_name + ": " + reason);
  return device;
}

DiskSource udisks_disk_source(std::shared_ptr<UdisksProvider> provider) {
  const auto open_named = [provider](const std::string& kernel_name, bool for_writing) -> OpenedDisk {
    return provider->open(kernel_name, for_writing);
  };
  return DiskSource(
      [open_named](int drive_number, bool for_writing) -> OpenedDisk {
        const std::vector<std::string> names = system_disk_names();
        if (drive_number >= static_cast<int>(names.size())) return system_failure({});
        return open_named(names[static_cast<std::size_t>(drive_number)], for_writing);
      },
      open_named);
}

}  // namespace kelvorn
