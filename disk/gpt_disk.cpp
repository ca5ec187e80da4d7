// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/gpt_disk.h"

#include <vector>

#include "table/table_writer.h"
#include "table/mbr.h"
#include "table/gpt_writer.h"

namespace kelvorn {

namespace {

std::optional<GptGeometry> geometry_of(const DiskGeometryEx& geometry) {
  const std::uint32_t sector = geometry.Geometry.BytesPerSector;
  if (sector == 0 || geometry.DiskSize <= 0) return std::nullopt;
  return gpt_geometry(sector, static_cast<std::uint64_t>(geometry.DiskSize) / sector);
}

Guid table_guid(const UuidSource& uuids, const std::string& identity, std::uint32_t index) {
  std::uint8_t bytes[16];
  uuids.for_table(identity, index, bytes);
  return guid_from_text_order(bytes);
}

}  // namespace

bool needs_gpt(const DiskGeometryEx& geometry) {
  const std::uint32_t sector = geometry.Geometry.BytesPerSector;
  return sector != 0 && geometry.DiskSize > 0 && static_cast<std::uint64_t>(geometry.DiskSize) / sector > 0x100000000ull;
}

Outcome build_gpt_layout(std::int32_t count, const std::uint8_t mbr_types[kMaxPartitions],
                         const std::uint64_t bytes[kMaxPartitions], const DiskGeometryEx& geometry,
                         PartitionLayout* layout) {
  const std::optional<GptGeometry> gpt = geometry_of(geometry);
  if (!gpt) return Failure("The disk is too small for a GPT partition table.");
  GptSpan spans[kMaxPartitions];
  if (Outcome refused = lay_out_gpt(*gpt, count, bytes, spans)) return refused;
  *layout = PartitionLayout{};
  layout->kind = TableKind::Gpt;
  layout->has_table = true;
  layout->entry_count = static_cast<std::uint32_t>(count);
  layout->sector_size = gpt->sector_size;
  for (int k = 0; k < count; ++k) {
    LayoutEntry& entry = layout->entries[k];
    entry.number = static_cast<std::uint32_t>(k + 1);
    entry.mbr_type = mbr_types[k];
    entry.offset = spans[k].first_lba * gpt->sector_size;
    entry.length = (spans[k].last_lba - spans[k].first_lba + 1) * gpt->sector_size;
  }
  return {};
}

Result<bool> read_gpt_layout(PhysicalDisk& disk, std::uint32_t sector_size, PartitionLayout* layout) {
  if (!disk.handle) return system_failure({});
  const Result<GptTable> read = read_gpt(*disk.handle, sector_size);
  KELVORN_TRY(read);
  const GptTable& gpt = *read;
  if (!gpt.found) return false;
  layout->kind = TableKind::Gpt;
  layout->has_table = true;
  layout->entry_count = 0;
  for (const auto& [index, entry] : gpt.used) {
    if (index >= static_cast<std::uint32_t>(kLayoutEntries) || entry.EndingLBA < entry.StartingLBA) continue;
    LayoutEntry& out = layout->entries[index];
    out.mbr_type = entry.PartitionTypeGUID == kGptTypeLinuxData ? kMbrTypeLinux : kMbrTypeFat32Lba;
    out.offset = entry.StartingLBA * sector_size;
    out.length = (entry.EndingLBA - entry.StartingLBA + 1) * sector_size;
    layout->entry_count = index + 1;
  }
  for (std::uint32_t k = 0; k < layout->entry_count; ++k) layout->entries[k].number = k + 1;
  return true;
}

Outcome disk_write_gpt(PhysicalDisk& disk, const PartitionLayout& layout, const std::string names[kMaxPartitions],
                       const UuidSource& uuids) {
  const char* const kCantWrite = "can't write partition table";
  if (!disk.handle) return Failure(kCantWrite);
  const Result<TableDisk> read = table_disk_facts(disk);
  if (!read) return read.failure().under(kCantWrite);
  const TableDisk& facts = *read;
  const std::optional<GptGeometry> gpt = gpt_geometry(facts.sector_size, facts.disk_sectors);
  if (!gpt || layout.kind != TableKind::Gpt || layout.entry_count > kMaxPartitions) return Failure(kCantWrite);
  const std::string identity = disk.handle->identity();
  std::vector<GptPartition> partitions;
  for (std::uint32_t k = 0; k < layout.entry_count; ++k) {
    const LayoutEntry& entry = layout.entries[k];
    GptPartition partition;
    partition.type = entry.mbr_type == kMbrTypeLinux ? kGptTypeLinuxData : kGptTypeBasicData;
    partition.unique = table_guid(uuids, identity, k + 1);
    partition.span = {entry.offset / facts.sector_size, (entry.offset + entry.length) / facts.sector_size - 1};
    partition.name = names[k];
    partitions.push_back(partition);
  }
  const Guid disk_guid = table_guid(uuids, identity, 0);
  // A disk that takes its table through the system's requests (a Windows
  // physical disk): a fresh GPT disk, a refresh, the layout, a refresh.
  if (TableWriter* own = disk.handle->table_writer()) {
    if (Outcome failed = own->create_gpt_disk(disk_guid)) return failed->under("can't create disk");
    if (Outcome failed = disk_update_properties(disk)) return failed->under("can't update disk properties");
    if (Outcome failed = own->set_gpt_layout(*gpt, disk_guid, partitions)) return failed->under(kCantWrite);
  } else {
    if (Outcome failed = disk_release_for_table(disk)) return failed->under(kCantWrite);
    if (Outcome failed = write_gpt(*disk.handle, build_gpt(*gpt, disk_guid, partitions), facts.sector_size)) {
      return failed->under(kCantWrite);
    }
  }
  if (Outcome failed = disk_update_properties(disk)) return failed->under("can't update disk properties");
  return {};
}

}  // namespace kelvorn
