// SPDX-License-Identifier: GPL-3.0-or-later
// The partition's filesystem and label from the udev database, which any user
// may read (the probe that filled it ran as root); its mount point from the
// mount table.
#include <libudev.h>

#include <sys/sysmacros.h>

#include <memory>

#include "os/linux/kernel_partitions.h"
#include "os/partition_facts.h"
#include "os/volumes.h"

namespace kelvorn {

namespace {

struct UdevDeleter {
  void operator()(udev* context) const { udev_unref(context); }
  void operator()(udev_device* device) const { udev_device_unref(device); }
};

std::string property(udev_device* device, const char* name) {
  const char* value = udev_device_get_property_value(device, name);
  return value ? value : "";
}

}  // namespace

PartitionFacts system_partition_facts(const std::string& kernel_name, int number) {
  PartitionFacts facts;
  if (kernel_name.empty()) return facts;
  const std::string path = partition_device_path(kernel_name, number);
  if (path.size() <= 5) return facts;
  const std::string name = path.substr(5);  // past "/dev/"
  std::unique_ptr<udev, UdevDeleter> context(udev_new());
  if (!context) return facts;
  std::unique_ptr<udev_device, UdevDeleter> device(
      udev_device_new_from_subsystem_sysname(context.get(), "block", name.c_str()));
  if (!device) return facts;
  facts.filesystem = property(device.get(), "ID_FS_TYPE");
  facts.label = property(device.get(), "ID_FS_LABEL");
  const dev_t number_of_device = udev_device_get_devnum(device.get());
  const std::string device_number = std::to_string(major(number_of_device)) + ":" + std::to_string(minor(number_of_device));
  for (const MountedVolume& volume : volumes_on_disk(kernel_name)) {
    if (volume.device == device_number && facts.mount_point.empty()) facts.mount_point = volume.mount_point;
  }
  return facts;
}

}  // namespace kelvorn
