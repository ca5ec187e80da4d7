// SPDX-License-Identifier: GPL-3.0-or-later
// exFAT as one kind of file system (fs/file_system.h): the registry lists it.
#pragma once

#include "exfat/exfat_geometry.h"
#include "fs/file_system.h"

namespace kelvorn {

// What exFAT's compute_geometry leaves for its write.
struct ExfatPrepared final : PreparedGeometry {
  explicit ExfatPrepared(const ExfatGeometry& computed) : geometry(computed) {}
  std::uint64_t length() const override { return geometry.length; }
  ExfatGeometry geometry;
};

const FileSystem& exfat_file_system();

}  // namespace kelvorn
