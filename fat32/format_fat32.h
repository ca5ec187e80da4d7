// Formats one partition of a physical disk as FAT32.
#pragma once

#include <string>

#include "job/format_host.h"

namespace kelvorn {

// drive_number selects "\\.\PhysicalDrive%d"; entry_index is the partition's
// entry in the disk's layout; label is the slot's label. True when the partition
// was formatted and the disk refreshed; false after a failure, which has already
// been shown through the host.
bool format_fat32(FormatterHost& host, int drive_number, int entry_index, const std::string& label);

}  // namespace kelvorn
