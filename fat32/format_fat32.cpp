// The FAT32 format entry: opens the disk, checks it, finds the partition in the
// disk's layout, runs the three formatter steps, refreshes the disk and reports
// its own failure to the user.
#include "fat32/format_fat32.h"

#include "fat32/fat_formatter.h"
#include "job/disk.h"
#include "job/format_entry.h"
#include "platform/clock.h"

namespace kelvorn {

namespace {

// Formats the open disk's partition; on failure returns the message to show.
const char* format_open_disk(FormatterHost& host, PhysicalDisk& disk, int entry_index,
                             const std::string& label) {
  DiskGeometryEx geometry{};
  if (const char* failure = select_partition(host, disk, entry_index, &geometry)) return failure;

  FatFormatter fat;
  fat.size_kib = current_partition_window().length / 1024;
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
  return run_format_entry(host, drive_number,
                          [&](PhysicalDisk& disk) { return format_open_disk(host, disk, entry_index, label); });
}

}  // namespace kelvorn
