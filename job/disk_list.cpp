// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/disk_list.h"

#include <cstdio>

#include "disk/disk.h"
#include "base/printable.h"
#include "base/size_text.h"
#include "os/volumes.h"

namespace kelvorn {

namespace {

// Finds the disks that can be offered, words their entries and picks the one to preselect.
// every_disk probes the drive numbers in ascending order and fills each entry, its text composed
// by disk_entry_text from the size and the identity. listed_disks then filters that vector, and
// list_disks chains the two. The texts are joined through append, and same_disk compares two
// finished entries by the strongest name they carry.
constexpr std::uint64_t kChoiceLimit = 35433480192ull;  // 33 GiB: the first smaller disk is chosen

// Vendor, model and device come from the system or a user's file names: printed escaped.
void append(std::string& text, const std::string& part, const char* separator) {
  // An empty part adds neither itself nor its separator, so a disk with a model but no vendor gets
  // no leading space.
  if (part.empty()) return;
  if (!text.empty()) text += separator;
  text += printable(part);
}

}  // namespace

std::string disk_list_text(int drive_number, std::uint64_t disk_size) {
  return "Disk " + std::to_string(drive_number) + " (" + size_text(disk_size) + ")";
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

std::string disk_identity_line(const DiskListEntry& entry) {
  std::string name;
  append(name, entry.identity.vendor, " ");
  append(name, entry.identity.model, " ");
  std::string text = name;
  const std::string size = size_text(entry.disk_size);
  text += text.empty() ? size : ", " + size;
  append(text, entry.identity.device, ", ");
  return text;
}

std::string disk_named(const DiskListEntry& entry) {
  return "Disk " + std::to_string(entry.drive_number) + " (" + disk_identity_line(entry) + ")";
}

bool same_disk(const DiskListEntry& a, const DiskListEntry& b) {
  if (a.disk_size != b.disk_size || a.identity.model != b.identity.model || a.identity.vendor != b.identity.vendor ||
      a.identity.serial != b.identity.serial) {
    return false;
  }
  // A disk with a serial number is that disk under whatever name the system gives it now.
  if (!a.identity.serial.empty()) return true;
  if (!a.kernel_name.empty() || !b.kernel_name.empty()) return a.kernel_name == b.kernel_name;
  if (!a.identity.device.empty() || !b.identity.device.empty()) return a.identity.device == b.identity.device;
  return a.drive_number == b.drive_number;
}

int find_disk(const std::vector<DiskListEntry>& entries, const DiskListEntry& disk) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (same_disk(entries[i], disk)) return static_cast<int>(i);
  }
  return -1;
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
    // Only a stick is chosen by itself, never a disk that is not removable.
    if (*chosen < 0 && disk.removable && disk.disk_size < kChoiceLimit) *chosen = static_cast<int>(entries.size()) - 1;
  }
  return entries;
}

std::vector<DiskListEntry> list_disks(const DiskSource& disks, bool all, int* chosen) {
  return listed_disks(every_disk(disks), all, chosen);
}

}  // namespace kelvorn
