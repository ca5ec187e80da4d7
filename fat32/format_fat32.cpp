// The FAT32 format entry: opens the disk, checks it, finds the partition in the
// disk's layout, runs the three formatter steps, refreshes the disk and reports
// its own failure to the user.
#include "fat32/format_fat32.h"

#include <memory>

#include "fat32/fat_formatter.h"
#include "job/disk.h"
#include "platform/clock.h"

namespace kelvorn {

namespace {

// Finds the partition of layout entry `entry_index`, makes it the current
// window and takes its size. False for an entry the layout does not hold, and
// for an empty slot (offset 0 or shorter than 1 KiB).
bool take_partition(const DriveLayoutInformationEx& layout, int entry_index, FatFormatter& fat) {
  if (layout.PartitionStyle != PARTITION_STYLE_MBR || entry_index < 0 || entry_index >= kLayoutEntries ||
      static_cast<std::uint32_t>(entry_index) >= layout.PartitionCount) {
    return false;
  }
  const PartitionInformationEx& entry = layout.PartitionEntry[entry_index];
  if (entry.StartingOffset <= 0 || entry.PartitionLength <= 0) return false;
  PartitionWindow& window = current_partition_window();
  window.offset = static_cast<std::uint64_t>(entry.StartingOffset);
  window.length = static_cast<std::uint64_t>(entry.PartitionLength);
  fat.size_kib = window.length / 1024;
  return fat.size_kib != 0;
}

// Formats the open disk's partition; on failure returns the message to show.
const char* format_open_disk(FormatterHost& host, PhysicalDisk& disk, int entry_index,
                             const std::string& label) {
  DiskGeometryEx geometry{};
  if (!disk_get_geometry(disk, &geometry)) return "can't get drive geometry";
  if (!host.show_all() && geometry.Geometry.MediaType != RemovableMedia) {
    return "Selected Disk is not a removable medium";
  }
  auto layout = std::make_unique<DriveLayoutInformationEx>();
  if (!disk_get_layout(disk, layout.get())) return "can't get disk layout";

  FatFormatter fat;
  if (!take_partition(*layout, entry_index, fat)) return "can't format unused partition";
  fat.create_time = clock_now();
  fat.volume_id = static_cast<std::uint32_t>(fat.create_time);
  fat_format_label(label, fat.volume_label);
  fat_establish_params(fat, geometry.Geometry);
  if (!fat_setup_tables(fat)) return "Format Error 2";
  if (!fat_write_tables(fat, *disk.handle)) return "Format Error 3";

  disk_pause(disk);
  if (!disk_update_properties(disk)) return "can't update disk properties";
  return nullptr;
}

}  // namespace

bool format_fat32(FormatterHost& host, int drive_number, int entry_index, const std::string& label) {
  host.begin_wait_cursor();
  PhysicalDisk disk;
  const char* failure = disk_open(drive_number, true, &disk)
                            ? format_open_disk(host, disk, entry_index, label)
                            : "can't open device";
  disk_close(&disk);
  host.end_wait_cursor();
  if (failure) host.show_message(failure);
  return failure == nullptr;
}

}  // namespace kelvorn
