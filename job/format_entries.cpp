// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/format_entries.h"

#include <variant>

#include "exfat/format_exfat.h"
#include "ext2/ext2_geometry.h"
#include "ext2/format_ext2.h"
#include "fat32/fat_geometry.h"
#include "fat32/format_fat32.h"
#include "job/format_entry.h"

namespace kelvorn {

namespace {

// The single-partition entries' formatters: each computes its geometry from
// the partition it found, once, then writes it. A partition it cannot lay out
// gets the formatter's message alone, as it always has.
PartitionFormatter fat32_on_its_own(const std::string& label) {
  return [label](PartitionView& view, const DiskGeometryEx& geometry) -> Outcome {
    FatGeometry layout;
    if (Outcome refused = fat_compute_geometry(view.length(), geometry.Geometry, &layout)) {
      return Failure(refused->what);
    }
    return fat_format_partition(view, layout, label);
  };
}

PartitionFormatter ext2_on_its_own(const std::string& label) {
  return [label](PartitionView& view, const DiskGeometryEx& geometry) -> Outcome {
    Ext2Geometry layout;
    if (Outcome refused = ext2_compute_geometry(view.length(), geometry, &layout)) return Failure(refused->what);
    return ext2_format_partition(view, geometry, layout, label);
  };
}

// The formatters of a run's partition, with the geometry the run computed for it.
PartitionFormatter fat32_prepared(const PartitionJob& job) {
  return [&job](PartitionView& view, const DiskGeometryEx&) -> Outcome {
    const PreparedPartition& p = job.partition;
    const auto* layout = std::get_if<FatGeometry>(&p.geometry);
    if (!layout) return Failure(kFatNoLayout);
    return p.content ? fat_format_partition_with_files(view, *layout, p.label, *p.content, job.progress)
                     : fat_format_partition(view, *layout, p.label, job.progress);
  };
}

PartitionFormatter ext2_prepared(const PartitionJob& job) {
  return [&job](PartitionView& view, const DiskGeometryEx& geometry) -> Outcome {
    const PreparedPartition& p = job.partition;
    const auto* layout = std::get_if<Ext2Geometry>(&p.geometry);
    if (!layout) return Failure(kExt2NoSuperblock);
    return p.content ? ext2_format_partition_with_files(view, geometry, *layout, p.label, *p.content, job.progress)
                     : ext2_format_partition(view, geometry, *layout, p.label, job.progress);
  };
}

PartitionFormatter exfat_prepared(const PartitionJob& job) {
  return [&job](PartitionView& view, const DiskGeometryEx&) -> Outcome {
    const PreparedPartition& p = job.partition;
    const auto* layout = std::get_if<ExfatGeometry>(&p.geometry);
    if (!layout) return Failure(kExfatNoLayout);
    return exfat_format_partition(view, *layout, p.label, p.content.get(), job.progress);
  };
}

}  // namespace

bool format_fat32(FormatterHost& host, const DiskSource& disks, int drive_number, int entry_index,
                  const std::string& label, const Seams& seams) {
  return format_drive_partition(host, disks, drive_number, entry_index, fat32_on_its_own(label),
                                RefreshOrder::PauseThenRefresh, seams);
}

bool format_ext2(FormatterHost& host, const DiskSource& disks, int drive_number, int entry_index,
                 const std::string& label, const Seams& seams) {
  return format_drive_partition(host, disks, drive_number, entry_index, ext2_on_its_own(label),
                                RefreshOrder::RefreshThenPause, seams);
}

bool format_fat32_in_session(FormatterHost& host, DiskSession& session, const PartitionJob& job) {
  return format_session_partition(host, session, job.window, job.geometry, fat32_prepared(job));
}

bool format_ext2_in_session(FormatterHost& host, DiskSession& session, const PartitionJob& job) {
  return format_session_partition(host, session, job.window, job.geometry, ext2_prepared(job));
}

bool format_exfat_in_session(FormatterHost& host, DiskSession& session, const PartitionJob& job) {
  return format_session_partition(host, session, job.window, job.geometry, exfat_prepared(job));
}

}  // namespace kelvorn
