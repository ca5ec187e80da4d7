// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/gpt_disk.h"

namespace kelvorn {

bool needs_gpt(const DiskGeometryEx& geometry) {
  const std::uint32_t sector = geometry.Geometry.BytesPerSector;
  return sector != 0 && geometry.DiskSize > 0 && static_cast<std::uint64_t>(geometry.DiskSize) / sector > 0x100000000ull;
}

}  // namespace kelvorn
