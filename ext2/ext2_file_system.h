// SPDX-License-Identifier: GPL-3.0-or-later
// ext2 as one kind of file system (fs/file_system.h): the registry lists it.
#pragma once

#include "ext2/ext2_geometry.h"
#include "fs/file_system.h"

namespace kelvorn {

// What ext2's compute_geometry leaves for its write: the geometry, with the
// disk's it was computed on (the write takes both).
struct Ext2Prepared final : PreparedGeometry {
  Ext2Prepared(Ext2Geometry computed, const DiskGeometryEx& on) : geometry(std::move(computed)), disk(on) {}
  std::uint64_t length() const override { return geometry.length; }
  Ext2Geometry geometry;
  DiskGeometryEx disk;
};

const FileSystem& ext2_file_system();

}  // namespace kelvorn
