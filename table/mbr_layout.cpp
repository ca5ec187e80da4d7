// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/mbr_layout.h"

#include <cstdio>

#include "table/mbr.h"

namespace kelvorn {

namespace {

std::string format_text(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

std::uint32_t bytes_per_track(const DiskGeometry& geometry) {
  return geometry.SectorsPerTrack * geometry.BytesPerSector;
}

std::uint64_t bytes_per_cylinder(const DiskGeometry& geometry) {
  return std::uint64_t{geometry.TracksPerCylinder} * bytes_per_track(geometry);
}

std::uint32_t layout_entry_count(std::int32_t count) {
  return count < 5 ? 4 : static_cast<std::uint32_t>(4 * count - 8);
}

int slot_entry_index(int slot, std::int32_t count) { return count > 4 && slot > 2 ? 4 * slot - 8 : slot; }

void build_layout(std::int32_t count, const std::uint8_t mbr_types[kMaxLayoutPartitions],
                  const std::int32_t cylinders[kMaxLayoutPartitions], const DiskGeometry& geometry,
                  PartitionLayout* layout) {
  *layout = PartitionLayout{};
  const std::uint32_t m = layout_entry_count(count);
  layout->has_table = true;
  layout->signature = disk_signature;
  layout->entry_count = m;
  layout->sector_size = geometry.BytesPerSector;
  layout->sectors_per_track = geometry.SectorsPerTrack;

  const std::uint32_t track = bytes_per_track(geometry);
  const std::uint64_t cylinder = bytes_per_cylinder(geometry);
  std::uint64_t position = 0;
  for (std::uint32_t o = 0; o < m; ++o) {
    LayoutEntry& entry = layout->entries[o];
    entry.number = o + 1;

    int slot = -1;  // the slot whose size the entry takes
    std::uint8_t type = 0;
    if (o < 3 || (o == 3 && count < 5)) {
      slot = static_cast<int>(o), type = mbr_types[o];
    } else if (o == 3) {
      slot = 3, type = kMbrTypeExtended;
    } else if (o % 4 == 0) {
      slot = static_cast<int>(o / 4 + 2), type = mbr_types[slot];
    } else if (o % 4 == 1 && o + 4 < m) {
      slot = static_cast<int>(o / 4 + 3), type = kMbrTypeExtended;
    }
    entry.mbr_type = type;
    if (type == 0) continue;

    std::uint64_t region = static_cast<std::uint64_t>(static_cast<std::int64_t>(cylinders[slot]) *
                                                      static_cast<std::int64_t>(cylinder));
    // The first and every logical partition skip the first track of their
    // region (a logical partition's EBR lies there).
    const std::uint64_t skipped = o % 4 == 0 ? track : 0;
    entry.offset = position + skipped;
    entry.length = region - skipped;
    if (type != kMbrTypeExtended) position += region;
  }

  if (count >= 5) {
    // The extended partition runs to the end of the disk's last whole cylinder.
    const LayoutEntry* e = layout->entries;
    layout->entries[3].length = static_cast<std::uint64_t>(geometry.Cylinders) * cylinder - e[0].length -
                                e[1].length - e[2].length - track;
  }
}

Outcome check_layout_fits(std::int32_t count, const std::int32_t cylinders[kMaxLayoutPartitions],
                          const DiskGeometry& geometry) {
  if (count < 1 || count > kMaxLayoutPartitions) {
    return Failure(format_text("A disk can hold 1 to %d partitions, not %d.", kMaxLayoutPartitions, count));
  }
  if (geometry.BytesPerSector < 512 || geometry.SectorsPerTrack == 0 || geometry.TracksPerCylinder == 0) {
    return Failure("The disk reports no usable geometry.");
  }
  std::int64_t total = 0;
  for (int k = 0; k < count; ++k) {
    if (cylinders[k] < 1) {
      return Failure(
          geometry.Cylinders < count
              ? format_text("The disk is too small for %d partitions: it has %lld cylinders, and every "
                            "partition needs at least one.",
                            count, static_cast<long long>(geometry.Cylinders))
              : format_text("Partition %d has no size: every partition needs at least one cylinder.", k + 1));
    }
    total += cylinders[k];
  }
  if (total > geometry.Cylinders) {
    return Failure(format_text("The partitions need %lld cylinders, but the disk has only %lld.",
                               static_cast<long long>(total), static_cast<long long>(geometry.Cylinders)));
  }
  // The table ends at the last partition, or with five or more partitions at
  // the end of the extended partition, which runs to the disk's last whole cylinder.
  std::uint64_t end_cylinders = count >= 5 ? static_cast<std::uint64_t>(geometry.Cylinders) : total;
  std::uint64_t end_sector = end_cylinders * bytes_per_cylinder(geometry) / geometry.BytesPerSector;
  if (end_sector > 0x100000000ull) {
    return Failure(
        format_text("The disk is too large for an MBR partition table: with %u-byte sectors the "
                    "partitions must lie within the first %u TiB.",
                    geometry.BytesPerSector, geometry.BytesPerSector / 256));
  }
  return {};
}

}  // namespace kelvorn
