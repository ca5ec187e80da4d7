// Formats one partition of a physical disk as ext2.
#pragma once

#include <string>

#include "job/format_host.h"

namespace kelvorn {

// disk_number selects "\\.\PhysicalDrive%d"; entry_index is the partition's
// entry in the disk's layout; label is the slot's label, possibly empty. True
// when the file system was made and the disk refreshed; false after a failure,
// which has already been shown through the host.
bool format_ext2(FormatterHost& host, int disk_number, int entry_index, const std::string& label);

}  // namespace kelvorn
