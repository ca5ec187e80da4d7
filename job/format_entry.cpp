// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/format_entry.h"

#include <memory>

namespace kelvorn {

namespace {

// The window of entry `entry_index`. False for an entry the layout does not
// hold and for an empty slot.
bool take_window(const PartitionLayout& layout, int entry_index, PartitionWindow* window) {
  // The index is tested for being negative before the cast, which would turn -1 into 4294967295.
  // Both upper bounds are needed: one keeps inside the entries array, the other inside what this
  // table holds.
  if (!layout.has_table || entry_index < 0 || entry_index >= kLayoutEntries ||
      static_cast<std::uint32_t>(entry_index) >= layout.entry_count) {
    return false;
  }
  const LayoutEntry& entry = layout.entries[entry_index];
  if (entry.offset == 0 || entry.length < 1024) return false;
  window->offset = entry.offset;
  window->length = entry.length;
  return true;
}

// Why layout entry `entry_index` gives no window: the line under "can't
// format unused partition".
std::string unused_entry_reason(const PartitionLayout& layout, int entry_index) {
  // The tests follow those of take_window in the same order, so that the text names the one that
  // failed; a change to either function must be made in both.
  if (!layout.has_table) return "the disk's table is not an MBR table";
  if (entry_index < 0 || entry_index >= kLayoutEntries || static_cast<std::uint32_t>(entry_index) >= layout.entry_count) {
    return "the table has no entry " + std::to_string(entry_index) + " (it holds " +
           std::to_string(layout.entry_count) + ")";
  }
  const LayoutEntry& entry = layout.entries[entry_index];
  // Past the checks above only two causes remain. An entry at byte 1048576 with 512 bytes is
  // "shorter than 1 KiB"; one with offset 0 is "empty" whatever its length.
  const bool empty = entry.offset == 0 || entry.length == 0;
  return "entry " + std::to_string(entry_index) + " of the table " +
         (empty ? "is empty" : "is shorter than 1 KiB") + " (it starts at byte " + std::to_string(entry.offset) +
         " and is " + std::to_string(entry.length) + " bytes long)";
}

// The first failure ends the steps, and an Outcome tests true when it holds one. After a failed
// format there is no pause, flush or refresh here; the caller still hands the disk back.
Outcome format_steps(RunEvents& host, DiskSession& session, int entry_index, const PartitionFormatter& format,
                     RefreshOrder order) {
  DiskGeometryEx geometry{};
  PartitionWindow window;
  // Fills `geometry` and `window`, which the steps below rely on, and comes before the formatter
  // gets a view to write through.
  if (Outcome refused = select_partition(host, session.disk(), entry_index, &geometry, &window)) return refused;
  PartitionView view = session.view_of(window);
  if (Outcome failed = format(view, geometry)) return failed;
  if (order == RefreshOrder::PauseThenRefresh) disk_pause(session.disk());
  // A partition formatted on its own is on the medium before it is reported
  // formatted: the refresh re-reads the partitions, which an image has none of.
  if (Outcome failed = session.device().flush()) return failed->under("can't flush device");
  if (Outcome failed = disk_update_properties(session.disk())) return failed->under("can't update disk properties");
  if (order == RefreshOrder::RefreshThenPause) disk_pause(session.disk());
  return {};
}

// The wait ends before the message is shown, so the user does not answer a message under a wait
// cursor. The result is turned round: true means no failure.
bool report(RunEvents& host, const Outcome& failure) {
  host.working(false);
  if (failure) host.show_message(failure->message());
  return !failure;
}

}  // namespace

// The session stays open and belongs to the caller, so further partitions can be formatted on it;
// nothing is flushed, refreshed or handed back here.
bool format_session_partition(RunEvents& host, DiskSession& session, const PartitionWindow& window,
                              const DiskGeometryEx& geometry, const PartitionFormatter& format) {
  host.working(true);
  PartitionView view = session.view_of(window);
  return report(host, format(view, geometry));
}

bool format_drive_partition(RunEvents& host, const DiskSource& disks, int drive_number, int entry_index,
                            const PartitionFormatter& format, RefreshOrder order, const Seams& seams) {
  host.working(true);
  Result<std::unique_ptr<DiskSession>> session =
      DiskSession::open(open_for_formatting(disks, drive_number), drive_number, {}, {}, seams);
  // A drive that could not be opened leaves no session to hand back, only the failure to report.
  if (!session) return report(host, session.outcome());
  const Outcome outcome = format_steps(host, **session, entry_index, format, order);
  // Done after a failure as well as a success, and before the report, so that the disk is not held
  // while a message waits for the user.
  hand_back_disk(*session);
  return report(host, outcome);
}

// *geometry is set as soon as it is read, even if a later check refuses the disk; *window is set
// only when all checks pass.
Outcome select_partition(RunEvents& host, PhysicalDisk& disk, int entry_index, DiskGeometryEx* geometry,
                         PartitionWindow* window) {
  const Result<DiskGeometryEx> read = disk_get_geometry(disk);
  if (!read) return read.failure().under("can't get drive geometry");
  *geometry = *read;
  // Comes before the layout is read, so a disk that is not allowed is refused for that reason,
  // whatever its table looks like.
  if (!host.fixed_disks_allowed() && geometry->Geometry.MediaType != RemovableMedia) {
    return Failure("Selected Disk is not a removable medium", host.fixed_disk_hint());
  }
  const Result<PartitionLayout> layout = disk_get_layout(disk);
  if (!layout) return layout.failure().under("can't get disk layout");
  if (!take_window(*layout, entry_index, window)) {
    return Failure("can't format unused partition", unused_entry_reason(*layout, entry_index));
  }
  return {};
}

}  // namespace kelvorn
