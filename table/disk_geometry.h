// SPDX-License-Identifier: GPL-3.0-or-later
// The record through which a disk is described: the shape of DISK_GEOMETRY_EX,
// with its field names and its 40 bytes. It lives in memory only. The
// partition table the format job lays out is table/partition_layout.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvorn {

enum MediaType : std::uint32_t {
  RemovableMedia = 11,
  FixedMedia = 12,
};

struct DiskGeometry {
  std::int64_t Cylinders;
  std::uint32_t MediaType;
  std::uint32_t TracksPerCylinder;
  std::uint32_t SectorsPerTrack;
  std::uint32_t BytesPerSector;
};
static_assert(sizeof(DiskGeometry) == 24);

struct DiskGeometryEx {
  DiskGeometry Geometry;
  std::int64_t DiskSize;
  std::uint8_t Data[8];
};
static_assert(sizeof(DiskGeometryEx) == 40);
static_assert(offsetof(DiskGeometryEx, DiskSize) == 24);

}  // namespace kelvorn
