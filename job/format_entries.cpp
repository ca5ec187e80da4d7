// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/format_entries.h"

#include "job/format_entry.h"
#include "registry/file_systems.h"

namespace kelvorn {

namespace {

// A single-partition entry's formatter: computes the kind's geometry from the
// partition it found, once, then writes it. A partition it cannot lay out
// gets the writer's message alone, as it always has.
PartitionFormatter on_its_own(const FileSystem& kind, const std::string& label) {
  return [&kind, label](PartitionView& view, const DiskGeometryEx& geometry) -> Outcome {
    std::shared_ptr<const PreparedGeometry> prepared;
    if (Outcome refused = kind.compute_geometry(view.offset(), view.length(), geometry, &prepared)) return Failure(refused->what);
    return kind.write(view, prepared.get(), label, nullptr, {});
  };
}

// The formatter of a run's partition, with the geometry the run computed for it.
PartitionFormatter prepared(const PartitionJob& job) {
  return [&job](PartitionView& view, const DiskGeometryEx&) -> Outcome {
    const PreparedPartition& p = job.partition;
    return file_system(p.filesystem).write(view, p.geometry.get(), p.label, p.content.get(), job.progress);
  };
}

}  // namespace

bool format_fat32(RunEvents& host, const DiskSource& disks, int drive_number, int entry_index,
                  const std::string& label, const Seams& seams) {
  return format_drive_partition(host, disks, drive_number, entry_index, on_its_own(file_system(kTypeFat32), label),
                                RefreshOrder::PauseThenRefresh, seams);
}

bool format_ext2(RunEvents& host, const DiskSource& disks, int drive_number, int entry_index,
                 const std::string& label, const Seams& seams) {
  return format_drive_partition(host, disks, drive_number, entry_index, on_its_own(file_system(kTypeExt2), label),
                                RefreshOrder::RefreshThenPause, seams);
}

bool format_in_session(RunEvents& host, DiskSession& session, const PartitionJob& job) {
  return format_session_partition(host, session, job.window, job.geometry, prepared(job));
}

}  // namespace kelvorn
