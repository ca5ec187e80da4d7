#include "job/format_entry.h"

#include <memory>

namespace kelvorn {

namespace {

// Makes entry `entry_index` the current window. False for an entry the layout
// does not hold and for an empty slot.
bool take_window(const DriveLayoutInformationEx& layout, int entry_index) {
  if (layout.PartitionStyle != PARTITION_STYLE_MBR || entry_index < 0 || entry_index >= kLayoutEntries ||
      static_cast<std::uint32_t>(entry_index) >= layout.PartitionCount) {
    return false;
  }
  const PartitionInformationEx& entry = layout.PartitionEntry[entry_index];
  if (entry.StartingOffset <= 0 || entry.PartitionLength < 1024) return false;
  PartitionWindow& window = current_partition_window();
  window.offset = static_cast<std::uint64_t>(entry.StartingOffset);
  window.length = static_cast<std::uint64_t>(entry.PartitionLength);
  return true;
}

}  // namespace

bool run_format_entry(FormatterHost& host, int drive_number,
                      const std::function<const char*(PhysicalDisk& disk)>& format) {
  host.begin_wait_cursor();
  PhysicalDisk disk;
  const char* failure = disk_open(drive_number, true, &disk) ? format(disk) : "can't open device";
  disk_close(&disk);
  host.end_wait_cursor();
  if (failure) host.show_message(failure);
  return failure == nullptr;
}

const char* select_partition(FormatterHost& host, PhysicalDisk& disk, int entry_index, DiskGeometryEx* geometry) {
  if (!disk_get_geometry(disk, geometry)) return "can't get drive geometry";
  if (!host.show_all() && geometry->Geometry.MediaType != RemovableMedia) {
    return "Selected Disk is not a removable medium";
  }
  auto layout = std::make_unique<DriveLayoutInformationEx>();
  if (!disk_get_layout(disk, layout.get())) return "can't get disk layout";
  if (!take_window(*layout, entry_index)) return "can't format unused partition";
  return nullptr;
}

}  // namespace kelvorn
