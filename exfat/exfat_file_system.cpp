// SPDX-License-Identifier: GPL-3.0-or-later
#include "exfat/exfat_file_system.h"

#include "exfat/exfat_content.h"
#include "exfat/format_exfat.h"

namespace kelvorn {
namespace {

class ExfatFileSystem final : public FileSystem {
 public:
  std::string_view name() const override { return "exFAT"; }
  PartitionType code() const override { return kTypeExfat; }
  std::uint8_t mbr_type() const override { return 0x07; }  // exFAT (shared with NTFS)
  // Microsoft basic data, as Windows gives an exFAT partition.
  std::string_view gpt_type_guid() const override { return "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"; }

  LabelProblem label_problem(const std::string& label) const override { return exfat_label_problem(label); }

  // The geometry refuses what is too small, with the reason.
  std::uint64_t smallest_bytes() const override { return 0; }
  std::uint64_t largest_bytes(std::uint32_t) const override {
    // The most clusters of the largest cluster the format picks.
    return 0xFFFFFFF5ull * (128u << 10);
  }
  bool large_enough(std::uint64_t, std::uint32_t) const override { return true; }
  bool too_small(const PreparedGeometry&) const override { return false; }

  Outcome compute_geometry(std::uint64_t offset, std::uint64_t length, const DiskGeometryEx& disk,
                           std::shared_ptr<const PreparedGeometry>* out) const override {
    ExfatGeometry geometry;
    if (Outcome refused = exfat_compute_geometry(offset, length, disk.Geometry.BytesPerSector, &geometry)) {
      return refused;
    }
    *out = std::make_shared<ExfatPrepared>(geometry);
    return {};
  }

  std::string content_problem(const SourceTree& tree) const override { return exfat_content_problem(tree); }
  FolderRoom folder_room(const PreparedGeometry& prepared, const SourceTree& tree) const override {
    const auto* exfat = prepared_as<ExfatPrepared>(&prepared);
    if (!exfat) return {};
    const ExfatContentRoom room = exfat_content_room(exfat->geometry, tree);
    return {room.needed_bytes, room.room_bytes, 0, 0};
  }

  // Both boot regions, the FAT and what lies before the cluster heap, and the
  // bitmap, up-case table and root directory's clusters.
  std::uint64_t metadata_write_bytes(const PreparedGeometry& prepared) const override {
    const auto* exfat = prepared_as<ExfatPrepared>(&prepared);
    if (!exfat) return 0;
    const ExfatGeometry& geometry = exfat->geometry;
    return (std::uint64_t{geometry.cluster_heap_offset} << geometry.bytes_per_sector_shift) +
           3 * std::uint64_t{geometry.cluster_bytes()};
  }

  // The first sector of both boot regions, the FAT's first sector, the
  // allocation bitmap's first cluster and the root directory's cluster.
  std::vector<PartitionBytes> metadata_sample(const PreparedGeometry& prepared) const override {
    const auto* exfat = prepared_as<ExfatPrepared>(&prepared);
    if (!exfat) return {};
    const ExfatGeometry& geometry = exfat->geometry;
    const std::uint64_t sector = geometry.bytes_per_sector();
    std::vector<PartitionBytes> sample{{0, sector}, {12 * sector, sector}, {std::uint64_t{geometry.fat_offset} * sector, sector}};
    ExfatLayout layout;
    if (exfat_place(geometry, nullptr, &layout)) {
      sample.push_back({geometry.cluster_at(layout.bitmap_cluster), geometry.cluster_bytes()});
      sample.push_back({geometry.cluster_at(layout.root_cluster), geometry.cluster_bytes()});
    }
    return sample;
  }

  Outcome write(PartitionView& view, const PreparedGeometry* prepared, const std::string& label,
                const SourceTree* content, const ProgressFn& progress) const override {
    const auto* exfat = prepared_as<ExfatPrepared>(prepared);
    if (!exfat) return Failure(kExfatNoLayout);
    return exfat_format_partition(view, exfat->geometry, label, content, progress);
  }
};

}  // namespace

const FileSystem& exfat_file_system() {
  static const ExfatFileSystem kind;
  return kind;
}

}  // namespace kelvorn
