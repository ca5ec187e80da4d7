// SPDX-License-Identifier: GPL-3.0-or-later
// Formats one partition as FAT32, through the bounded view of that partition.
#pragma once

#include <string>

#include "job/disk_layout_types.h"
#include "job/partition_view.h"

namespace kelvorn {

// Fills the formatter from the partition and the disk's geometry, computes the
// layout and images, and writes them inside the view. nullptr when the file
// system is on the disk; otherwise the message: "Format Error 2" when no layout
// fits the partition (nothing written), "Format Error 3" when a write failed.
// `progress`, when set, hears the bytes written of the bytes to write.
const char* fat_format_partition(PartitionView& view, const DiskGeometry& geometry, const std::string& label,
                                 const ProgressFn& progress = {});

// Whether a partition of `length` bytes can be formatted, computed without the
// disk: nullptr when it can, else "Format Error 2" with *why saying what does
// not fit.
const char* fat_check_partition(std::uint64_t length, const DiskGeometry& geometry, std::string* why);

}  // namespace kelvorn
