// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/format_entry.h"

#include <memory>

namespace kelvorn {

namespace {

// The window of entry `entry_index`. False for an entry the layout does not
// hold and for an empty slot.
bool take_window(const DriveLayoutInformationEx& layout, int entry_index, PartitionWindow* window) {
  if (layout.PartitionStyle != PARTITION_STYLE_MBR || entry_index < 0 || entry_index >= kLayoutEntries ||
      static_cast<std::uint32_t>(entry_index) >= layout.PartitionCount) {
    return false;
  }
  const PartitionInformationEx& entry = layout.PartitionEntry[entry_index];
  if (entry.StartingOffset <= 0 || entry.PartitionLength < 1024) return false;
  window->offset = static_cast<std::uint64_t>(entry.StartingOffset);
  window->length = static_cast<std::uint64_t>(entry.PartitionLength);
  return true;
}

// Why layout entry `entry_index` gives no window: the line under "can't
// format unused partition".
std::string unused_entry_reason(const DriveLayoutInformationEx& layout, int entry_index) {
  if (layout.PartitionStyle != PARTITION_STYLE_MBR) return "the disk's table is not an MBR table";
  if (entry_index < 0 || entry_index >= kLayoutEntries || static_cast<std::uint32_t>(entry_index) >= layout.PartitionCount) {
    return "the table has no entry " + std::to_string(entry_index) + " (it holds " +
           std::to_string(layout.PartitionCount) + ")";
  }
  const PartitionInformationEx& entry = layout.PartitionEntry[entry_index];
  const bool empty = entry.StartingOffset <= 0 || entry.PartitionLength <= 0;
  return "entry " + std::to_string(entry_index) + " of the table " +
         (empty ? "is empty" : "is shorter than 1 KiB") + " (it starts at byte " + std::to_string(entry.StartingOffset) +
         " and is " + std::to_string(entry.PartitionLength) + " bytes long)";
}

const char* format_steps(FormatterHost& host, DiskSession& session, int entry_index, const PartitionFormatter& format,
                         RefreshOrder order, std::string* detail) {
  DiskGeometryEx geometry{};
  PartitionWindow window;
  if (const char* failure = select_partition(host, session.disk(), entry_index, &geometry, &window, detail)) {
    return failure;
  }
  PartitionView view = session.view_of(window);
  if (const char* failure = format(view, geometry)) return failure;
  if (order == RefreshOrder::PauseThenRefresh) disk_pause(session.disk());
  // A partition formatted on its own is on the medium before it is reported
  // formatted: the refresh re-reads the partitions, which an image has none of.
  if (!session.device().flush()) return "can't flush device";
  if (!disk_update_properties(session.disk())) return "can't update disk properties";
  if (order == RefreshOrder::RefreshThenPause) disk_pause(session.disk());
  return nullptr;
}

// The message, and on its next line the request of the disk that failed since
// `failure_before` and the system's reason ("write at byte ... : No space left
// on device").
std::string with_device_reason(DiskSession& session, const char* failure, const std::string& failure_before) {
  const std::string reason = session.device().last_failure();
  return with_reason(failure, reason == failure_before ? std::string() : reason);
}

// The steps' message with the reason on its next line; empty on success.
std::string format_partition(FormatterHost& host, DiskSession& session, int entry_index,
                             const PartitionFormatter& format, RefreshOrder order) {
  const std::string failure_before = session.device().last_failure();
  std::string detail;
  const char* failure = format_steps(host, session, entry_index, format, order, &detail);
  if (!failure) return {};
  if (!detail.empty()) return with_reason(failure, detail);
  return with_device_reason(session, failure, failure_before);
}

bool report(FormatterHost& host, const std::string& failure) {
  host.end_wait_cursor();
  if (!failure.empty()) host.show_message(failure);
  return failure.empty();
}

}  // namespace

bool format_session_partition(FormatterHost& host, DiskSession& session, const PartitionWindow& window,
                              const DiskGeometryEx& geometry, const PartitionFormatter& format) {
  host.begin_wait_cursor();
  const std::string failure_before = session.device().last_failure();
  PartitionView view = session.view_of(window);
  const char* failure = format(view, geometry);
  return report(host, failure ? with_device_reason(session, failure, failure_before) : std::string());
}

bool format_drive_partition(FormatterHost& host, int drive_number, int entry_index,
                            const PartitionFormatter& format, RefreshOrder order, const Seams& seams) {
  host.begin_wait_cursor();
  std::string failure;
  std::string why;
  if (auto session = DiskSession::open(open_for_formatting(drive_number, &why), drive_number, &failure, {}, {}, seams)) {
    failure = format_partition(host, *session, entry_index, format, order);
    hand_back_disk(session);
  } else {
    failure = with_reason(failure, why);
  }
  return report(host, failure);
}

const char* select_partition(FormatterHost& host, PhysicalDisk& disk, int entry_index, DiskGeometryEx* geometry,
                             PartitionWindow* window, std::string* detail) {
  if (!disk_get_geometry(disk, geometry)) return "can't get drive geometry";
  if (!host.fixed_disks_allowed() && geometry->Geometry.MediaType != RemovableMedia) {
    if (detail) *detail = host.fixed_disk_hint();
    return "Selected Disk is not a removable medium";
  }
  auto layout = std::make_unique<DriveLayoutInformationEx>();
  if (!disk_get_layout(disk, layout.get())) return "can't get disk layout";
  if (!take_window(*layout, entry_index, window)) {
    if (detail) *detail = unused_entry_reason(*layout, entry_index);
    return "can't format unused partition";
  }
  return nullptr;
}

}  // namespace kelvorn
