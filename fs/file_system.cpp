// SPDX-License-Identifier: GPL-3.0-or-later
#include "fs/file_system.h"

#include "disk/partition_table.h"

namespace kelvorn {

std::int64_t fewest_cylinders(const FileSystem& kind, const DiskGeometry& geometry) {
  const std::uint64_t per_cylinder = bytes_per_cylinder(geometry);
  if (per_cylinder == 0) return 0;
  const std::uint64_t track = std::uint64_t{geometry.SectorsPerTrack} * geometry.BytesPerSector;
  const auto cylinders = static_cast<std::int64_t>(geometry.Cylinders);
  std::int64_t fewest = static_cast<std::int64_t>((kind.smallest_bytes() + per_cylinder - 1) / per_cylinder);
  // What the kind needs grows with the size: the first size that is enough.
  for (; fewest <= cylinders; ++fewest) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(fewest) * per_cylinder;
    if (bytes > track && kind.large_enough(bytes - track, geometry.BytesPerSector)) return fewest;
  }
  return 0;
}

}  // namespace kelvorn
