// SPDX-License-Identifier: GPL-3.0-or-later
#include "fat32/fat32_file_system.h"

#include "fat32/fat_content.h"
#include "fat32/fat_formatter.h"
#include "fat32/fat_geometry.h"
#include "fat32/format_fat32.h"

namespace kelvorn {
namespace {

// Adapts the FAT32 planning and writing functions to the FileSystem interface. compute_geometry
// wraps the layout in a FatPrepared, and the size, sample and write methods later get it back
// through prepared_as, so it has to run first. The object has no fields: all that passes between
// the steps is in the prepared geometry. Where prepared_as yields null, the queries answer with an
// empty or zero value and write fails.
class Fat32FileSystem final : public FileSystem {
 public:
  std::string_view name() const override { return "FAT32"; }
  PartitionType code() const override { return kTypeFat32; }
  std::uint8_t mbr_type() const override { return 0x0B; }  // FAT32
  std::string_view gpt_type_guid() const override { return "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"; }  // basic data

  LabelProblem label_problem(const std::string& label) const override { return fat32_label_problem(label); }

  // What the sizes step asks of a FAT32 partition ("Size must be at least 32 MB!").
  std::uint64_t smallest_bytes() const override { return 32ull << 20; }
  // With logical sectors of 512 bytes this gives 4,294,967,295 x 512 = 2,199,023,255,040 bytes,
  // one sector short of 2 TiB. The product needs 64 bits.
  std::uint64_t largest_bytes(std::uint32_t sector_size) const override {
    // The boot sector counts at most 2^32 - 1 logical sectors.
    return 0xFFFFFFFFull * static_cast<std::uint64_t>(fat_logical_sector_size(sector_size));
  }
  bool large_enough(std::uint64_t bytes, std::uint32_t sector_size) const override {
    // The cluster count decides, not the byte size: a volume with too few clusters would be read
    // as FAT16 whatever its boot sector says.
    return fat_planned_cluster_count(bytes, sector_size) >= kFat32MinClusters;
  }
  bool too_small(const PreparedGeometry& prepared) const override {
    const auto* fat = prepared_as<FatPrepared>(&prepared);
    return fat && fat->geometry.cluster_count < kFat32MinClusters;
  }

  Outcome compute_geometry(std::uint64_t /*offset*/, std::uint64_t length, const DiskGeometryEx& disk,
                           std::shared_ptr<const PreparedGeometry>* out) const override {
    FatGeometry geometry;
    // An Outcome tests true when it holds a failure. On a refusal *out keeps its old value, so
    // only a success may be followed by its use.
    if (Outcome refused = fat_compute_geometry(length, disk.Geometry, &geometry)) return refused;
    *out = std::make_shared<FatPrepared>(geometry);
    return {};
  }

  std::string content_problem(const SourceTree& tree) const override { return fat_content_problem(tree); }
  FolderRoom folder_room(const PreparedGeometry& prepared, const SourceTree& tree) const override {
    const auto* fat = prepared_as<FatPrepared>(&prepared);
    if (!fat) return {};
    const FatContentRoom room = fat_content_room(fat->geometry, tree);
    return {room.needed_bytes, room.room_bytes, 0, 0};
  }

  // Everything up to the data area (boot sectors and both FATs) and the root directory's cluster.
  std::uint64_t metadata_write_bytes(const PreparedGeometry& prepared) const override {
    const auto* fat = prepared_as<FatPrepared>(&prepared);
    if (!fat) return 0;
    FatFormatter formatter;
    // Fills a scratch formatter just to read its derived fields; no partition is involved.
    fat_take_geometry(formatter, fat->geometry);
    // The two terms use different units: data_start_sector counts 512-byte units even when
    // bytes_per_sector is larger. With data_start_sector 16384 and clusters of 8 x 512 bytes the
    // sum is 8,388,608 + 4,096 = 8,392,704.
    return std::uint64_t{formatter.data_start_sector} * 512 +
           static_cast<std::uint64_t>(formatter.bytes_per_sector) * formatter.sectors_per_cluster;
  }

  // The backup boot sector, the first sector of each FAT and the root directory's cluster.
  std::vector<PartitionBytes> metadata_sample(const PreparedGeometry& prepared) const override {
    const auto* prepared_fat = prepared_as<FatPrepared>(&prepared);
    if (!prepared_fat) return {};
    FatFormatter fat;
    fat_take_geometry(fat, prepared_fat->geometry);
    const std::uint64_t sector = static_cast<std::uint64_t>(fat.bytes_per_sector);
    std::vector<PartitionBytes> sample{{fat.backup_boot_sector * sector, sector}};
    // The 64-bit counter keeps the offsets in 64 bits. With 32 reserved sectors, 1000 sectors per
    // FAT and 512-byte sectors, the copies start at bytes 16,384 and 528,384.
    for (std::uint64_t copy = 0; copy < static_cast<std::uint64_t>(fat.fat_count); ++copy) {
      sample.push_back({(fat.reserved_sectors + copy * fat.fat_sectors) * sector, sector});
    }
    sample.push_back({std::uint64_t{fat.data_start_sector} * 512, sector * fat.sectors_per_cluster});
    return sample;
  }

  Outcome write(PartitionView& view, const PreparedGeometry* prepared, const std::string& label,
                const SourceTree* content, const ProgressFn& progress) const override {
    const auto* fat = prepared_as<FatPrepared>(prepared);
    // Checked before the view is used, so a missing layout leaves the partition as it was.
    if (!fat) return Failure(kFatNoLayout);
    return content ? fat_format_partition_with_files(view, fat->geometry, label, *content, progress)
                   : fat_format_partition(view, fat->geometry, label, progress);
  }
};

}  // namespace

const FileSystem& fat32_file_system() {
  // Made on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const Fat32FileSystem kind;
  return kind;
}

}  // namespace kelvorn
