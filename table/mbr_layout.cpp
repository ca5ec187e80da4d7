// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/mbr_layout.h"

#include <cstdio>

#include "table/gpt_layout.h"
#include "table/mbr.h"

namespace kelvorn {

namespace {

// Turns a plan of one to eight partitions into layout entries, either in whole cylinders or on 1
// MiB boundaries, and refuses plans an MBR cannot hold. Both builders hand a `place` callback to
// lay_out_entries, which sets the common fields, asks entry_slot for each entry's slot and type,
// and leaves only offset and length to the callback. The cylinder path relies on check_layout_fits
// having been called first, while the aligned path makes its own checks and can return a refusal.
std::string format_text(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// The slot whose size layout entry `o` (of `m`) takes, and its type code; -1
// and 0 for an unused entry.
int entry_slot(std::uint32_t o, std::int32_t count, std::uint32_t m, const std::uint8_t mbr_types[kMaxLayoutPartitions],
               std::uint8_t* type) {
  int slot = -1;
  *type = 0;
  if (o < 3 || (o == 3 && count < 5)) {
    slot = static_cast<int>(o), *type = mbr_types[o];
  } else if (o == 3) {
    slot = 3, *type = kMbrTypeExtended;
  } else if (o % 4 == 0) {
    // Logical partitions sit at entries 4, 8, 12 and so on, which take slots 3, 4, 5: the inverse
    // of slot_entry_index.
    slot = static_cast<int>(o / 4 + 2), *type = mbr_types[slot];
  } else if (o % 4 == 1 && o + 4 < m) {
    // A link describes the next logical partition's room, so entry 5 takes slot 4, as entry 8
    // does. The last group has no link: with five partitions m is 12, and entry 9 stays unused.
    slot = static_cast<int>(o / 4 + 3), *type = kMbrTypeExtended;
  }
  // A slot whose type code is 0 also counts as unused, so `place` is not called for it.
  return *type == 0 ? -1 : slot;
}

Failure too_large_for_mbr(std::uint32_t sector_size) {
  return Failure(format_text("The disk is too large for an MBR partition table: with %u-byte sectors the "
                             "partitions must lie within the first %u TiB.",
                             sector_size, sector_size / 256));
}

// A layout of `count` partitions with every entry numbered and typed; then
// `place(o, slot, entry)` for each used entry `o`, whose size slot `slot` gives.
template <typename Place>
void lay_out_entries(std::int32_t count, const std::uint8_t mbr_types[kMaxLayoutPartitions], std::uint32_t sector_size,
                     std::uint32_t gap_sectors, PartitionLayout* layout, Place place) {
  *layout = PartitionLayout();
  layout->has_table = true;
  layout->signature = disk_signature;
  layout->entry_count = layout_entry_count(count);
  layout->sector_size = sector_size;
  // MbrTable::sectors takes this as the distance from an EBR to its logical partition and refuses
  // a layout whose offsets disagree, so it must match what `place` skips.
  layout->sectors_per_track = gap_sectors;
  const std::uint32_t m = layout->entry_count;
  for (std::uint32_t o = 0; o < m; ++o) {
    LayoutEntry& entry = layout->entries[o];
    entry.number = o + 1;
    std::uint8_t type = 0;
    const int slot = entry_slot(o, count, m, mbr_types, &type);
    entry.mbr_type = type;
    if (slot >= 0) place(o, slot, entry);
  }
}

}  // namespace

std::uint32_t bytes_per_track(const DiskGeometry& geometry) {
  return geometry.SectorsPerTrack * geometry.BytesPerSector;
}

std::uint64_t bytes_per_cylinder(const DiskGeometry& geometry) {
  // Widened before multiplying, so the cylinder size is not cut to 32 bits.
  return std::uint64_t{geometry.TracksPerCylinder} * bytes_per_track(geometry);
}

std::uint32_t layout_entry_count(std::int32_t count) {
  // Four entries from sector 0 and four for each of the count - 3 logical partitions: five
  // partitions give 4 + 2 x 4 = 12.
  return count < 5 ? 4 : static_cast<std::uint32_t>(4 * count - 8);
}

int slot_entry_index(int slot, std::int32_t count) { return count > 4 && slot > 2 ? 4 * slot - 8 : slot; }

void build_layout(std::int32_t count, const std::uint8_t mbr_types[kMaxLayoutPartitions],
                  const std::int32_t cylinders[kMaxLayoutPartitions], const DiskGeometry& geometry,
                  PartitionLayout* layout) {
  const std::uint32_t track = bytes_per_track(geometry);
  const std::uint64_t cylinder = bytes_per_cylinder(geometry);
  std::uint64_t position = 0;
  // `position` is where the next region starts, so this relies on being called in rising entry
  // order.
  const auto place = [&](std::uint32_t o, int slot, LayoutEntry& entry) {
    std::uint64_t region = static_cast<std::uint64_t>(static_cast<std::int64_t>(cylinders[slot]) *
                                                      static_cast<std::int64_t>(cylinder));
    // The first and every logical partition skip the first track of their
    // region (a logical partition's EBR lies there).
    const std::uint64_t skipped = o % 4 == 0 ? track : 0;
    entry.offset = position + skipped;
    entry.length = region - skipped;
    // The extended partition and the links overlap the logical partition that follows them, so
    // they take no room of their own. Entry 3 and the EBR of entry 4 thus share one start, and a
    // link's offset is the next EBR.
    if (entry.mbr_type != kMbrTypeExtended) position += region;
  };
  lay_out_entries(count, mbr_types, geometry.BytesPerSector, geometry.SectorsPerTrack, layout, place);

  if (count >= 5) {
    // The extended partition runs to the end of the disk's last whole cylinder.
    const LayoutEntry* e = layout->entries;
    // Entry 0's length is one track short of its region, so the track is taken off once more. With
    // 100 cylinders and 10 in each of the first three slots, exactly 70 remain.
    layout->entries[3].length = static_cast<std::uint64_t>(geometry.Cylinders) * cylinder - e[0].length -
                                e[1].length - e[2].length - track;
  }
}

Outcome check_layout_fits(std::int32_t count, const std::int32_t cylinders[kMaxLayoutPartitions],
                          const DiskGeometry& geometry) {
  // Comes first because the loop below reads `count` elements of `cylinders`.
  if (count < 1 || count > kMaxLayoutPartitions) {
    return Failure(format_text("A disk can hold 1 to %d partitions, not %d.", kMaxLayoutPartitions, count));
  }
  // Also keeps the later division by the sector size from dividing by zero.
  if (geometry.BytesPerSector < 512 || geometry.SectorsPerTrack == 0 || geometry.TracksPerCylinder == 0) {
    return Failure("The disk reports no usable geometry.");
  }
  // 64 bits wide, so eight 32-bit sizes cannot overflow the sum.
  std::int64_t total = 0;
  for (int k = 0; k < count; ++k) {
    // With fewer cylinders than partitions no split could work, so the disk is blamed rather than
    // the one slot.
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
  // The end is exclusive, so exactly 2^32 is still allowed: the last sector is then 0xFFFFFFFF.
  // With 255 heads, 63 sectors per track and 512-byte sectors, 267349 cylinders pass and 267350 do
  // not.
  if (end_sector > 0x100000000ull) return too_large_for_mbr(geometry.BytesPerSector);
  return {};
}

Outcome build_aligned_layout(std::int32_t count, const std::uint8_t mbr_types[kMaxLayoutPartitions],
                             const std::uint64_t bytes[kMaxLayoutPartitions], const DiskGeometryEx& geometry,
                             PartitionLayout* layout) {
  const std::uint32_t sector = geometry.Geometry.BytesPerSector;
  if (sector < 512 || geometry.DiskSize <= 0) return Failure("The disk reports no usable geometry.");
  // Rounds down to a whole MiB, so a partial MiB at the end of the disk stays unused.
  const std::uint64_t end = static_cast<std::uint64_t>(geometry.DiskSize) / kMebibyte * kMebibyte;
  GptSpan spans[kMaxLayoutPartitions];
  if (Outcome refused =
          lay_out_aligned(end, sector, count, bytes, "an MBR partition table on 1 MiB boundaries", spans)) {
    return refused;
  }
  // One past the last slot's final sector. `count` must be at least 1 for this index.
  const std::uint64_t table_end = spans[count - 1].last_lba + 1;
  if (table_end > 0x100000000ull) return too_large_for_mbr(sector);
  for (int slot = 3; count >= 5 && slot < count; ++slot) {
    // A room of exactly 1 MiB is refused too, since nothing would be left for the partition after
    // its EBR.
    if (spans[slot].last_lba - spans[slot].first_lba + 1 <= kMebibyte / sector) {
      return Failure(format_text("Partition %d needs at least 2 MiB: the first MiB of a logical partition's room "
                                 "holds its EBR.",
                                 slot + 1));
    }
  }
  const auto place = [&](std::uint32_t o, int slot, LayoutEntry& entry) {
    const std::uint64_t begin = spans[slot].first_lba * sector;
    const std::uint64_t length = (spans[slot].last_lba + 1) * sector - begin;
    const bool logical = o >= 4 && o % 4 == 0;  // its EBR takes the room's first MiB
    // A link is not moved: it starts at the next slot's room, where that EBR lies, while the
    // logical partition starts 1 MiB later.
    entry.offset = begin + (logical ? kMebibyte : 0);
    entry.length = length - (logical ? kMebibyte : 0);
    // The extended partition runs to the end of the last logical partition.
    if (o == 3 && count >= 5) entry.length = table_end * sector - begin;
  };
  // The gap in sectors stands in for a track here: 2048 with 512-byte sectors, 256 with 4096-byte
  // ones.
  lay_out_entries(count, mbr_types, sector, static_cast<std::uint32_t>(kMebibyte / sector), layout, place);
  return {};
}

}  // namespace kelvorn
