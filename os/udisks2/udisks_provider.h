// SPDX-License-Identifier: GPL-3.0-or-later
// The disks of a user who is not root: the udisks2 service lists them and
// opens them for the program; and the choice, made once by each front end,
// between the service and opening the disks directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "os/disk_access.h"
#include "os/disk_namespace.h"
#include "os/udisks2/udisks_client.h"
#include "os/udisks2/udisks_device.h"
#include "os/udisks2/udisks_objects.h"

namespace kelvorn {

// Root and image mode open disks directly; anyone else goes through the
// service when it is on the system bus.
DiskAccess choose_disk_access(bool root, bool image_mode, bool udisks_present);

class UdisksProvider {
 public:
  // Refused, with the bus's reason, when the service is not on the system
  // bus. `loop_names` ("loop3,loop7") are loop devices taken for disks
  // although they have no drive (RunContext::udisks_loops); empty in normal use.
  static Result<std::unique_ptr<UdisksProvider>> connect(const std::string& loop_names);

  // The disks the service offers now, by kernel name in natural order.
  std::vector<UdisksDisk> disks();

  // Opens the disk the service shows as /dev/<kernel_name>; refused, with the
  // path and the reason, when it offers no such disk or refuses to open it.
  Result<std::unique_ptr<UdisksDevice>> open(const std::string& kernel_name, bool for_writing);

 private:
  UdisksProvider(std::shared_ptr<UdisksClient> client, std::vector<std::string> loop_names);

  std::shared_ptr<UdisksClient> client_;
  std::vector<std::string> loop_names_;
};

// The disk source through the service: drive N names the machine's disk N
// (numbered as in system mode, so a disk keeps its number whoever runs the
// program) when the service offers that disk, and nothing otherwise; a pinned
// disk is opened by its name. A refusal gives the service's reason. The
// source keeps `provider` alive.
DiskSource udisks_disk_source(std::shared_ptr<UdisksProvider> provider);

}  // namespace kelvorn
