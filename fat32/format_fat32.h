// SPDX-License-Identifier: GPL-3.0-or-later
// Formats one partition as FAT32, through the bounded view of that partition.
#pragma once

#include <string>

#include "disk/disk_layout_types.h"
#include "disk/partition_view.h"
#include "platform/source_tree.h"

namespace kelvorn {

// Fills the formatter from the partition and the disk's geometry, computes the
// layout and images, and writes them inside the view. nullptr when the file
// system is on the disk; otherwise the message: "Format Error 2" when no layout
// fits the partition (nothing written), "Format Error 3" when a write failed.
// `progress`, when set, hears the bytes written of the bytes to write.
const char* fat_format_partition(PartitionView& view, const DiskGeometry& geometry, const std::string& label,
                                 const ProgressFn& progress = {});

// The same, with the files of `tree` as the volume's contents, written in the
// same pass. Empty on success; else the message: those above, "Files don't
// fit" when the clusters cannot hold the tree (nothing written), or the reason
// a source file could not be read.
std::string fat_format_partition_with_files(PartitionView& view, const DiskGeometry& geometry,
                                            const std::string& label, const SourceTree& tree,
                                            const ProgressFn& progress = {});

// The clusters a partition of `length` bytes has and those the tree takes in
// it; false when no layout fits the partition.
bool fat_measure_content(std::uint64_t length, const DiskGeometry& geometry, const SourceTree& tree,
                         std::uint64_t* needed_bytes, std::uint64_t* room_bytes);

// Whether a partition of `length` bytes can be formatted, computed without the
// disk: nullptr when it can, else "Format Error 2" with *why saying what does
// not fit.
const char* fat_check_partition(std::uint64_t length, const DiskGeometry& geometry, std::string* why);

}  // namespace kelvorn
