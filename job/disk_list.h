// The disk list of the main window: one entry per disk that can be opened and
// measured, in drive-number order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorn {

struct DiskListEntry {
  int drive_number = 0;   // the entry's item data
  std::string text;       // "Disk %d (%.2lf GB)" or "Disk %d (%.2lf MB)"
  std::uint64_t disk_size = 0;
  bool removable = false;
  std::string kernel_name;  // the block device the number named when listed ("sdb"); empty for images
};

// Lists drive numbers 0 to 19; unless `all`, only removable disks. *chosen is
// the index of the entry to select (the first under 33 GiB), or -1.
std::vector<DiskListEntry> list_disks(bool all, int* chosen);

// The entry text for a disk of `disk_size` bytes.
std::string disk_list_text(int drive_number, std::uint64_t disk_size);

}  // namespace kelvorn
