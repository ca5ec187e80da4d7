// SPDX-License-Identifier: GPL-3.0-or-later
#include "table/drive_layout.h"

#include <cstring>

#include "table/mbr.h"

namespace kelvorn {

namespace {

// The units the system counts a partition's hidden sectors in.
constexpr std::uint64_t kHiddenSectorUnit = 512;

// Gives the hidden-sector count for entry `o`, by index alone: 0, 4, 8 and so on take the track
// length, 1 to 3 their own offset, and the rest their distance from entry 3. With entry 3 at 1 GiB
// and entry 5 at 3 GiB, entry 5 gets 6291456 - 2097152 = 4194304.
std::uint32_t hidden_sectors(const PartitionLayout& layout, std::uint32_t o) {
  if (o % 4 == 0) return layout.sectors_per_track;  // the first and every logical partition skip one track
  const auto hidden = static_cast<std::uint32_t>(layout.entries[o].offset / kHiddenSectorUnit);
  if (o <= 3) return hidden;
  return hidden - static_cast<std::uint32_t>(layout.entries[3].offset / kHiddenSectorUnit);
}

}  // namespace

std::uint32_t drive_layout_request(const PartitionLayout& layout, std::uint32_t signature,
                                   DriveLayoutInformationEx* request) {
  // Clearing comes before the count check, so a refused layout leaves a zeroed record behind, and
  // the fields not set below are sent as zero.
  std::memset(request, 0, sizeof *request);
  if (layout.entry_count > kLayoutEntries) return 0;
  request->PartitionStyle = PARTITION_STYLE_MBR;
  request->PartitionCount = layout.entry_count;
  request->Signature = signature;
  for (std::uint32_t o = 0; o < layout.entry_count; ++o) {
    const LayoutEntry& entry = layout.entries[o];
    PartitionInformationEx& out = request->PartitionEntry[o];
    out.PartitionNumber = entry.number;
    out.RewritePartition = 1;
    out.Mbr.PartitionType = entry.mbr_type;
    // An unused entry is still sent with its number, rewrite flag and type, while its offset and
    // length stay zero.
    if (!entry.used()) continue;
    out.PartitionStyle = PARTITION_STYLE_MBR;
    out.StartingOffset = static_cast<std::int64_t>(entry.offset);
    out.PartitionLength = static_cast<std::int64_t>(entry.length);
    out.Mbr.BootIndicator = entry.boot;
    out.Mbr.RecognizedPartition = entry.mbr_type != kMbrTypeExtended;
    out.Mbr.HiddenSectors = hidden_sectors(layout, o);
  }
  // Only the filled part is sent: four entries make 48 + 4 x 144 = 624 bytes.
  return layout_request_bytes(layout.entry_count);
}

std::uint32_t gpt_drive_layout_request(const GptGeometry& geometry, const Guid& disk_guid,
                                       const std::vector<GptPartition>& partitions, DriveLayoutInformationEx* request) {
  std::memset(request, 0, sizeof *request);
  if (partitions.size() > static_cast<std::size_t>(kLayoutEntries)) return 0;
  const auto count = static_cast<std::uint32_t>(partitions.size());
  const std::uint64_t sector = geometry.sector_size;
  request->PartitionStyle = PARTITION_STYLE_GPT;
  request->PartitionCount = count;
  DriveLayoutInformationGpt gpt{};
  gpt.DiskId = disk_guid;
  gpt.StartingUsableOffset = geometry.first_usable * sector;
  // Both bounds are inclusive, hence the + 1.
  gpt.UsableLength = (geometry.last_usable - geometry.first_usable + 1) * sector;
  gpt.MaxPartitionCount = kGptEntries;
  // The GPT form overlays the MBR fields: its 40 bytes cover Signature, CheckSum and `reserved` (4
  // + 4 + 32) and end just where PartitionEntry begins at 48. A larger struct would spill into the
  // first entry.
  std::memcpy(&request->Signature, &gpt, sizeof gpt);
  for (std::uint32_t k = 0; k < count; ++k) {
    const GptPartition& partition = partitions[k];
    PartitionInformationEx& out = request->PartitionEntry[k];
    out.PartitionStyle = PARTITION_STYLE_GPT;
    out.StartingOffset = static_cast<std::int64_t>(partition.span.first_lba * sector);
    out.PartitionLength = static_cast<std::int64_t>((partition.span.last_lba - partition.span.first_lba + 1) * sector);
    out.PartitionNumber = k + 1;
    out.RewritePartition = 1;
    PartitionInformationGpt entry{};
    entry.PartitionType = partition.type;
    entry.PartitionId = partition.unique;
    put_partition_name(partition.name, entry.Name);
    // Both forms of the union are 112 bytes, so this copy replaces the whole Mbr member and
    // nothing after it.
    std::memcpy(&out.Mbr, &entry, sizeof entry);
  }
  return layout_request_bytes(count);
}

}  // namespace kelvorn
