// SPDX-License-Identifier: GPL-3.0-or-later
// FAT32 as one kind of file system (fs/file_system.h): the registry lists it.
#pragma once

#include "fat32/fat_geometry.h"
#include "fs/file_system.h"

namespace kelvorn {

// What FAT32's compute_geometry leaves for its write.
struct FatPrepared final : PreparedGeometry {
  explicit FatPrepared(const FatGeometry& computed) : geometry(computed) {}
  std::uint64_t length() const override { return geometry.length; }
  FatGeometry geometry;
};

const FileSystem& fat32_file_system();

}  // namespace kelvorn
