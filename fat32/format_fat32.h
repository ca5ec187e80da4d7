// SPDX-License-Identifier: GPL-3.0-or-later
// Formats one partition as FAT32, through the bounded view of that partition,
// with the geometry computed for it beforehand (fat32/fat_geometry.h).
#pragma once

#include <cstdint>
#include <string>

#include "disk/partition_view.h"
#include "fat32/fat_geometry.h"
#include "base/failure.h"
#include "content/source_tree.h"

namespace kelvorn {

// Builds the images of `geometry` (computed for a partition of the view's
// length) with the clock, the label and the partition's place, and writes them
// inside the view. Nothing on success; otherwise "Format Error 2" when the
// geometry is not the view's or the images cannot be built (nothing written),
// "Format Error 3" when a write failed, with the system's reason for it.
// `progress`, when set, hears the bytes written of the bytes to write.
Outcome fat_format_partition(PartitionView& view, const FatGeometry& geometry, const std::string& label,
                             const ProgressFn& progress = {});

// The same, with the files of `tree` as the volume's contents, written in the
// same pass. The failures above, "Files don't fit" when the clusters cannot
// hold the tree (nothing written), or the reason a source file could not be read.
Outcome fat_format_partition_with_files(PartitionView& view, const FatGeometry& geometry, const std::string& label,
                                        const SourceTree& tree, const ProgressFn& progress = {});

// The bytes of whole clusters the tree takes in a volume of `geometry`, and
// those its clusters hold.
struct FatContentRoom {
  std::uint64_t needed_bytes = 0;
  std::uint64_t room_bytes = 0;
};
FatContentRoom fat_content_room(const FatGeometry& geometry, const SourceTree& tree);

}  // namespace kelvorn
