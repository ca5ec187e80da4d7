// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/udisks2/udisks_objects.h"

#include <algorithm>
#include <sstream>

#include "os/linux/disk_enumeration.h"

namespace kelvorn {

namespace {

// Answers the provider's questions about disks from the records alone, without calling the
// service. whole_disks joins blocks with their drives into the disks on offer, while
// blocks_of_disk gathers one disk's own block and partitions for both disk_in_use and
// partitions_shown. The block pointers they pass on point into the caller's UdisksObjects, which
// must outlive them unchanged. A drive path of "/" counts as none, since D-Bus has no empty object
// path.
bool names_a_drive(const std::string& drive) { return !drive.empty() && drive != "/"; }

const UdisksDrive* find_drive(const UdisksObjects& objects, const std::string& path) {
  auto it = std::find_if(objects.drives.begin(), objects.drives.end(),
                         [&](const UdisksDrive& d) { return d.path == path; });
  return it == objects.drives.end() ? nullptr : &*it;
}

UdisksDisk disk_of(const UdisksBlock& block, const UdisksDrive* drive) {
  UdisksDisk disk;
  disk.block_path = block.path;
  disk.kernel_name = kernel_name_of_device(block.device);
  disk.device = block.device;
  disk.size = block.size;
  // Without a drive record, as for a loop device, the disk stays non-removable with an empty
  // identity.
  if (drive) {
    disk.removable = drive->removable || drive->media_removable;
    disk.vendor = drive->vendor;
    disk.model = drive->model;
    disk.serial = drive->serial;
  }
  return disk;
}

}  // namespace

std::string kernel_name_of_device(const std::string& device) {
  const std::string prefix = "/dev/";
  if (device.compare(0, prefix.size(), prefix) != 0) return {};
  std::string name = device.substr(prefix.size());
  // Rejects "/dev/" itself and names in subdirectories: "/dev/mapper/x" leaves "mapper/x", which
  // is no plain kernel name.
  if (name.empty() || name.find('/') != std::string::npos) return {};
  return name;
}

std::vector<UdisksDisk> whole_disks(const UdisksObjects& objects, const std::vector<std::string>& loop_names) {
  std::vector<UdisksDisk> disks;
  std::vector<std::string> drives_taken;
  for (const UdisksBlock& block : objects.blocks) {
    // A size of zero means no medium, as in an empty card reader. Skipping here, before
    // drives_taken is touched, lets a later usable block still stand for the same drive.
    if (block.is_partition || block.size == 0 || kernel_name_of_device(block.device).empty()) continue;
    if (names_a_drive(block.drive)) {
      // A drive seen through several paths has several blocks: the first counts.
      if (std::find(drives_taken.begin(), drives_taken.end(), block.drive) != drives_taken.end()) continue;
      drives_taken.push_back(block.drive);
      disks.push_back(disk_of(block, find_drive(objects, block.drive)));
    } else if (block.is_loop && std::find(loop_names.begin(), loop_names.end(),
                                          kernel_name_of_device(block.device)) != loop_names.end()) {
      disks.push_back(disk_of(block, nullptr));
    }
  }
  std::sort(disks.begin(), disks.end(),
            [](const UdisksDisk& a, const UdisksDisk& b) { return natural_less(a.kernel_name, b.kernel_name); });
  return disks;
}

std::vector<const UdisksBlock*> blocks_of_disk(const UdisksObjects& objects, const std::string& disk_path) {
  std::vector<const UdisksBlock*> blocks;
  for (const UdisksBlock& block : objects.blocks) {
    if (block.path == disk_path || (block.is_partition && block.table == disk_path)) blocks.push_back(&block);
  }
  return blocks;
}

DiskInUse disk_in_use(const UdisksObjects& objects, const std::string& disk_path) {
  DiskInUse use;
  for (const UdisksBlock* block : blocks_of_disk(objects, disk_path)) {
    // An unmounted filesystem does not hold the disk. Entries keep the order of the service's
    // list, which UdisksDevice walks backwards to unmount.
    if (block->has_filesystem && !block->mount_points.empty()) use.mounted.push_back(block);
    if (block->has_swap && block->swap_active) use.swapping.push_back(block);
  }
  return use;
}

std::vector<std::string> partitions_shown(const UdisksObjects& objects, const std::string& disk_path) {
  std::vector<std::string> names;
  for (const UdisksBlock* block : blocks_of_disk(objects, disk_path)) {
    if (block->is_partition) names.push_back(kernel_name_of_device(block->device));
  }
  // UdisksDevice::settle compares this list with the kernel's by ==, so both must be sorted by
  // natural_less.
  std::sort(names.begin(), names.end(), natural_less);
  return names;
}

std::vector<std::string> loop_names_from(const char* text) {
  std::vector<std::string> names;
  if (!text) return names;
  std::istringstream items(text);
  std::string name;
  while (std::getline(items, name, ',')) {
    // Anything but "loop" plus at least one more character is dropped: "loop3,sda,loop,loop7"
    // gives loop3 and loop7. Blanks are not trimmed, so " loop7" is dropped too.
    if (name.compare(0, 4, "loop") == 0 && name.size() > 4) names.push_back(name);
  }
  return names;
}

}  // namespace kelvorn
