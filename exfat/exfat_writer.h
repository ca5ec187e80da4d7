// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a new exFAT volume, computed first (exfat_build_volume), then
// written in ascending order inside the partition (exfat_write_volume).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/partition_view.h"
#include "exfat/exfat_content.h"
#include "exfat/exfat_geometry.h"
#include "base/failure.h"

namespace kelvorn {

struct ExfatVolume {
  ExfatGeometry geometry;
  ExfatLayout layout;
  std::vector<std::uint8_t> boot_region;  // twelve sectors, written twice
  std::vector<std::uint8_t> upcase;       // the table's clusters
  std::vector<std::uint8_t> root;         // the root directory's clusters
  std::uint64_t write_bytes = 0;          // every byte the write sends
};

// The volume's images: the layout of `tree` (may be null), the root directory
// with `label`, the boot region with `serial` and the OEM parameters `oem`
// (one sector, or empty). False when the label cannot be stored or the tree
// cannot be placed; *fits says whether only the room was short.
bool exfat_build_volume(const ExfatGeometry& geometry, const SourceTree* tree, const std::string& label,
                        std::uint32_t serial, const std::vector<std::uint8_t>& oem, ExfatVolume* out, bool* fits);

// Writes the volume inside the view. Nothing on success, else the failure.
Outcome exfat_write_volume(const ExfatVolume& volume, PartitionView& view, const ProgressFn& progress);

}  // namespace kelvorn
