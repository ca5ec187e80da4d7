#include "job/disk_list.h"

#include <cstdio>

#include "job/disk.h"

namespace kelvorn {

namespace {

constexpr std::uint64_t kChoiceLimit = 35433480192ull;  // 33 GiB: the first smaller disk is chosen

}  // namespace

std::string disk_list_text(int drive_number, std::uint64_t disk_size) {
  char text[64];
  double megabytes = static_cast<double>(disk_size) / 1048576;
  if (megabytes > 1024) {
    std::snprintf(text, sizeof text, "Disk %d (%.2lf GB)", drive_number, megabytes / 1024);
  } else {
    std::snprintf(text, sizeof text, "Disk %d (%.2lf MB)", drive_number, megabytes);
  }
  return text;
}

std::vector<DiskListEntry> list_disks(bool all, int* chosen) {
  std::vector<DiskListEntry> entries;
  *chosen = -1;
  for (int drive = 0; drive <= kMaxDriveNumber; ++drive) {
    PhysicalDisk disk;
    DiskGeometryEx geometry;
    if (!disk_open(drive, false, &disk)) continue;
    if (!disk_get_geometry(disk, &geometry)) continue;
    bool removable = geometry.Geometry.MediaType == RemovableMedia;
    if (!all && !removable) continue;
    auto size = static_cast<std::uint64_t>(geometry.DiskSize);
    entries.push_back({drive, disk_list_text(drive, size), size, removable, disk.handle->kernel_name()});
    if (*chosen < 0 && size < kChoiceLimit) *chosen = static_cast<int>(entries.size()) - 1;
  }
  return entries;
}

}  // namespace kelvorn
