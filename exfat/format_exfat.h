// SPDX-License-Identifier: GPL-3.0-or-later
// Formats one partition as exFAT, through the bounded view of that partition,
// with the geometry computed for it beforehand (exfat/exfat_geometry.h), and
// fills it from a folder in the same pass.
//
// Everything is computed before the first write; then the volume is written
// front to back: the boot regions with their boot sectors blank, the FAT, the
// cluster heap (bitmap, up-case table, root directory, folders and files).
// The two boot sectors come last, so a run that fails leaves no volume that
// looks whole.
#pragma once

#include <string>

#include "disk/partition_view.h"
#include "exfat/exfat_geometry.h"
#include "base/failure.h"
#include "content/source_tree.h"

namespace kelvorn {

constexpr const char* kExfatWriteFailed = "Format Error 3";

// Formats the view's partition as `geometry` lays it out, with `label`, and
// the files of `tree` when it is not null. Nothing on success; otherwise
// kExfatNoLayout when the geometry is not the view's or the label cannot be
// stored (nothing written), "Files don't fit" when the clusters cannot hold
// the tree (nothing written), kExfatWriteFailed with the system's reason when
// a write failed, or the reason a source file could not be read. `progress`,
// when set, hears the bytes written of the bytes to write.
Outcome exfat_format_partition(PartitionView& view, const ExfatGeometry& geometry, const std::string& label,
                               const SourceTree* tree, const ProgressFn& progress = {});

}  // namespace kelvorn
