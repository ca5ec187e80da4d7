// What the two format entries share: the run around one partition's format
// (wait cursor, the disk opened for formatting and closed again, one message on
// failure) and the checks on the disk before anything is written.
#pragma once

#include <functional>
#include <string>

#include "job/disk.h"
#include "job/format_host.h"

namespace kelvorn {

// Shows the wait cursor, opens drive `drive_number` for formatting and runs
// `format` on it; closes the disk and ends the wait cursor, then shows the
// message `format` returned, if any ("can't open device" when the disk cannot
// be opened). True when there was none.
bool run_format_entry(FormatterHost& host, int drive_number,
                      const std::function<const char*(PhysicalDisk& disk)>& format);

// The checks before a format, in order: the disk's geometry (into *geometry),
// that it is removable unless the host allows every disk, its layout, and that
// layout entry `entry_index` is a used partition (offset above 0, at least
// 1 KiB), which becomes the current partition window. nullptr when all pass,
// else the message to show.
const char* select_partition(FormatterHost& host, PhysicalDisk& disk, int entry_index, DiskGeometryEx* geometry);

}  // namespace kelvorn
