// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/gpt_layout.h"

#include <algorithm>
#include <string>

#include "table/gpt.h"

namespace kelvorn {

namespace {

// Computes where a GPT and its partitions go, without touching the disk. gpt_geometry fixes the
// sectors of both table copies and the usable range between them; lay_out_gpt turns the end of
// that range into a byte limit and hands it to lay_out_aligned, which places the regions. Sizes
// and limits are in bytes, the resulting spans in inclusive sector numbers.
constexpr int kMostPartitions = 8;

std::string mebibytes_text(std::uint64_t bytes) { return std::to_string(bytes / kMebibyte) + " MiB"; }

// The last 1 MiB boundary at or before the end of the usable range, in bytes.
std::uint64_t usable_end(const GptGeometry& geometry) {
  // On a 1 GiB disk of 512-byte sectors the usable range ends 33 sectors short of the disk's end,
  // so this gives 1023 MiB.
  return (geometry.last_usable + 1) * geometry.sector_size / kMebibyte * kMebibyte;
}

}  // namespace

std::optional<GptGeometry> gpt_geometry(std::uint32_t sector_size, std::uint64_t disk_sectors) {
  if (sector_size < 512 || sector_size > 4096 || (sector_size & (sector_size - 1)) != 0) return std::nullopt;
  GptGeometry geometry;
  geometry.sector_size = sector_size;
  geometry.disk_sectors = disk_sectors;
  geometry.array_sectors = gpt_array_sectors(sector_size);
  // Sector 34 with 512-byte sectors (2 + 32), sector 6 with 4096-byte ones (2 + 4).
  geometry.first_usable = 2 + geometry.array_sectors;
  const std::uint64_t table_sectors = 1 + geometry.array_sectors;  // the backup array and header
  const std::uint64_t mebibyte = kMebibyte / sector_size;
  // One MiB is left before the first partition and one is for the partition itself: with 512-byte
  // sectors the least is 2 x 2048 + 33 = 4129 sectors.
  if (disk_sectors < 2 * mebibyte + table_sectors) return std::nullopt;
  geometry.backup_array = disk_sectors - table_sectors;
  geometry.last_usable = geometry.backup_array - 1;
  return geometry;
}

Outcome lay_out_aligned(std::uint64_t end, std::uint32_t sector_size, int count, const std::uint64_t bytes[],
                        const std::string& table, GptSpan spans[]) {
  if (count < 1 || count > kMostPartitions) {
    return Failure("A disk can hold 1 to " + std::to_string(kMostPartitions) + " partitions, not " +
                   std::to_string(count) + ".");
  }
  std::uint64_t sizes[kMostPartitions];
  std::uint64_t position = kMebibyte;
  for (int k = 0; k < count; ++k) {
    sizes[k] = bytes[k];
    // The rest, at least a MiB (when there is none, the partitions need a MiB more than the room).
    if (k + 1 == count && bytes[k] == kRestOfDisk) sizes[k] = std::max(kMebibyte, end > position ? end - position : 0);
    // This also refuses kRestOfDisk anywhere but last, since that value is not a multiple of 1
    // MiB.
    if (sizes[k] < kMebibyte || sizes[k] % kMebibyte != 0) {
      return Failure("Partition " + std::to_string(k + 1) + " has no size: every partition needs whole MiB, at least one.");
    }
    position += sizes[k];
  }
  const std::uint64_t last_start = position - sizes[count - 1];
  // An overshoot is accepted only if the last region keeps at least 1 MiB after the cut. With
  // `end` at 1023 MiB, a single 1024 MiB region would reach 1025 MiB; that is within the slack, so
  // it is cut to 1022 MiB.
  const bool fits = position <= end || (position <= end + kGptFitSlack && last_start + kMebibyte <= end);
  if (!fits) {
    return Failure("The partitions need " + mebibytes_text(position - kMebibyte) + ", but " + table + " leaves " +
                   mebibytes_text(end > kMebibyte ? end - kMebibyte : 0) + " of the disk for them.");
  }
  std::uint64_t start = kMebibyte;
  for (int k = 0; k < count; ++k) {
    const std::uint64_t stop = k + 1 == count && position > end ? end : start + sizes[k];
    spans[k] = {start / sector_size, stop / sector_size - 1};
    start = stop;
  }
  return {};
}

Outcome lay_out_gpt(const GptGeometry& geometry, int count, const std::uint64_t bytes[], GptSpan spans[]) {
  return lay_out_aligned(usable_end(geometry), geometry.sector_size, count, bytes, "the GPT partition table", spans);
}

std::uint64_t whole_mebibytes(std::int64_t cylinders, std::uint64_t bytes_per_cylinder) {
  // Stops a negative count from turning into a huge unsigned size; lay_out_aligned refuses the
  // resulting 0.
  if (cylinders <= 0) return 0;
  return static_cast<std::uint64_t>(cylinders) * bytes_per_cylinder / kMebibyte * kMebibyte;
}

}  // namespace kelvorn
