// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/format_disks.h"

#include <sys/stat.h>

#include <filesystem>

#include "job/disk_list.h"
#include "os/disk_namespace.h"
#include "base/printable.h"
#include "os/system_drives.h"

namespace kelvorn::cli {

namespace {

// "Disk 3 (14.91 GB) /dev/sdb": the disk list's text, and the device.
std::string disk_identity(int drive, std::uint64_t size, const std::string& kernel_name) {
  return disk_list_text(drive, size) + (kernel_name.empty() ? "" : " " + system_disk_path(kernel_name));
}

// Drive `drive`, pinned to the block device it names now (when it is one).
FormatDisk drive_disk(const DiskSource& disks, int drive, std::string name) {
  FormatDisk disk;
  disk.name = std::move(name);
  disk.key = "drive " + std::to_string(drive);
  disk.target = drive_target(disks, drive);
  std::unique_ptr<DiskDevice> device = disks.open(drive, false).value_or(nullptr);
  if (!device) {
    disk.refusal = "no disk with drive number " + std::to_string(drive) + " ('kelvorn-cli list --all' shows the disks)";
    return disk;
  }
  DeviceInfo info;
  if (const Result<DeviceInfo> read = device->info()) info = *read;
  std::string kernel_name = device->kernel_name();
  // The number stays pinned to the disk it names now, whatever is plugged in
  // or pulled before the run opens it.
  if (!kernel_name.empty()) {
    disk.target = pinned_target(disks, drive, kernel_name);
    disk.key = system_disk_path(kernel_name);
  }
  disk.identity = disk_identity(drive, info.size_bytes, kernel_name);
  return disk;
}

// A --device: a whole disk of this machine, under the drive number the disk
// namespace gives it now, opened from `disks`.
FormatDisk device_disk(const DiskSource& disks, const std::string& path) {
  FormatDisk disk;
  disk.name = path;
  const Result<SystemDisk> found = system_disk_of_path(path);
  if (!found) {
    disk.refusal = found.failure().reason;
    return disk;
  }
  const int drive = found->drive_number;
  const std::string& kernel_name = found->name;
  DeviceInfo info;
  std::unique_ptr<DiskDevice> device = disks.open(drive, false).value_or(nullptr);
  if (device && device->kernel_name() == kernel_name) {
    if (const Result<DeviceInfo> read = device->info()) info = *read;
  }
  disk.key = system_disk_path(kernel_name);
  disk.target = pinned_target(disks, drive, kernel_name);
  disk.identity = disk_identity(drive, info.size_bytes, kernel_name);
  return disk;
}

// An image file's identity: its inode when it exists, its real folder and
// name when it is still to be made (and always on Windows, whose stat() gives
// no inode numbers).
std::string image_key(const std::string& path) {
#ifndef _WIN32
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
#endif
  std::error_code ec;
  return "path " + std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec).string();
}

FormatDisk image_disk(const std::string& path) {
  FormatDisk disk;
  disk.name = path;
  disk.is_image = true;
  disk.key = image_key(path);
  return disk;
}

}  // namespace

FormatDisk find_disk(const DiskSource& disks, const TargetArgument& argument) {
  switch (argument.kind) {
    case TargetArgument::Kind::Drive:
      return drive_disk(disks, argument.drive, "Disk " + std::to_string(argument.drive));
    case TargetArgument::Kind::Device:
      return device_disk(disks, argument.text);
    case TargetArgument::Kind::Image:
      break;
  }
  return image_disk(argument.text);
}

std::vector<FormatDisk> removable_disks(const DiskSource& disks) {
  int chosen = -1;
  std::vector<FormatDisk> removable;
  for (const DiskListEntry& entry : list_disks(disks, false, &chosen)) {
    removable.push_back(drive_disk(disks, entry.drive_number, "Disk " + std::to_string(entry.drive_number)));
  }
  return removable;
}

void prepare_image_disk(FormatDisk& disk, const FormatRequest& request) {
  if (!prepare_image(disk.name, request.size, request.sector_size, request.plan.count, &disk.image, &disk.refusal)) {
    return;
  }
  disk.target = image_target(disk.image);
  struct stat st {};
  const std::uint64_t size = ::stat(disk.name.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  disk.identity = disk_list_text(kImageDriveNumber, size);
}

std::string disk_given_twice(const std::vector<FormatDisk>& disks) {
  for (std::size_t k = 1; k < disks.size(); ++k) {
    for (std::size_t j = 0; j < k; ++j) {
      if (!disks[k].key.empty() && disks[k].key == disks[j].key) {
        return printable(disks[k].name) +
               (disks[k].name == disks[j].name ? "" : " (the same disk as " + printable(disks[j].name) + ")");
      }
    }
  }
  return {};
}

std::string warning_disk_line(const DiskSource& disks, const FormatDisk& disk) {
  if (!disk.is_image) {
    for (const DiskListEntry& entry : every_disk(disks)) {
      if (!entry.kernel_name.empty() && system_disk_path(entry.kernel_name) == disk.key) return disk_named(entry);
    }
  }
  return disk.identity;
}

}  // namespace kelvorn::cli
