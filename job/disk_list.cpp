// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/disk_list.h"

#include <cstdio>

#include "disk/disk.h"
#include "base/printable.h"
#include "os/volumes.h"

namespace kelvorn {

namespace {

constexpr std::uint64_t kChoiceLimit = 35433480192ull;  // 33 GiB: the first smaller disk is chosen

// Vendor, model and device come from the system or a user's file names: printed escaped.
void append(std::string& text, const std::string& part, const char* separator) {
  if (part.empty()) return;
  if (!text.empty()) text += separator;
  text += printable(part);
}

}  // namespace

std::string disk_list_text(int drive_number, std::uint64_t disk_size) {
  char text[64];
  double megabytes = static_cast<double>(disk_size) / 1048576;
  if (megabytes >= 1024) {
    std::snprintf(text, sizeof text, "Disk %d (%.2lf GB)", drive_number, megabytes / 1024);
  } else {
    std::snprintf(text, sizeof text, "Disk %d (%.2lf MB)", drive_number, megabytes);
  }
  return text;
}

std::string disk_identity_text(const DiskIdentity& identity, bool removable) {
  std::string name;
  append(name, identity.vendor, " ");
  append(name, identity.model, " ");
  std::string text = name;
  append(text, identity.device, ", ");
  // A disk that is not removable is marked, an image without identity too.
  if (!removable) text += text.empty() ? "fixed" : ", fixed";
  return text;
}

std::string disk_entry_text(int drive_number, std::uint64_t disk_size, const DiskIdentity& identity, bool removable) {
  std::string text = disk_list_text(drive_number, disk_size);
  append(text, disk_identity_text(identity, removable), " - ");
  return text;
}

bool same_disk(const DiskListEntry& a, const DiskListEntry& b) {
  if (!a.kernel_name.empty() || !b.kernel_name.empty()) return a.kernel_name == b.kernel_name;
  if (!a.identity.device.empty() || !b.identity.device.empty()) return a.identity.device == b.identity.device;
  return a.drive_number == b.drive_number;
}

std::vector<DiskListEntry> every_disk(const DiskSource& disks) {
  std::vector<DiskListEntry> entries;
  for (int drive = 0; drive <= kMaxDriveNumber; ++drive) {
    PhysicalDisk disk;
    if (!disk_open(disks, drive, false, &disk)) continue;
    const Result<DiskGeometryEx> read = disk_get_geometry(disk);
    if (!read) continue;
    const DiskGeometryEx& geometry = *read;
    DiskListEntry entry;
    entry.drive_number = drive;
    entry.disk_size = static_cast<std::uint64_t>(geometry.DiskSize);
    entry.removable = geometry.Geometry.MediaType == RemovableMedia;
    entry.kernel_name = disk.handle->kernel_name();
    // The disk the running system lives on is never offered, not even after "Show All".
    if (!entry.kernel_name.empty() && holds_mounted_root(entry.kernel_name)) continue;
    if (!entry.kernel_name.empty()) entry.identity = identify_system_disk(entry.kernel_name);
    entry.text = disk_entry_text(drive, entry.disk_size, entry.identity, entry.removable);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<DiskListEntry> listed_disks(const std::vector<DiskListEntry>& disks, bool all, int* chosen) {
  std::vector<DiskListEntry> entries;
  *chosen = -1;
  for (const DiskListEntry& disk : disks) {
    if (!all && !disk.removable) continue;
    entries.push_back(disk);
    if (*chosen < 0 && disk.disk_size < kChoiceLimit) *chosen = static_cast<int>(entries.size()) - 1;
  }
  return entries;
}

std::vector<DiskListEntry> list_disks(const DiskSource& disks, bool all, int* chosen) {
  return listed_disks(every_disk(disks), all, chosen);
}

}  // namespace kelvorn
