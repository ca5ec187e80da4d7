// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/format_entries.h"

#include "ext2/format_ext2.h"
#include "fat32/format_fat32.h"
#include "job/format_entry.h"

namespace kelvorn {

namespace {

PartitionFormatter fat32_formatter(const std::string& label, const ProgressFn& progress) {
  return [&label, &progress](PartitionView& view, const DiskGeometryEx& geometry) {
    return fat_format_partition(view, geometry.Geometry, label, progress);
  };
}

PartitionFormatter ext2_formatter(const std::string& label, const ProgressFn& progress) {
  return [&label, &progress](PartitionView& view, const DiskGeometryEx& geometry) {
    return ext2_format_partition(view, geometry, label, progress);
  };
}

// The message lives in the formatter, as long as the caller holds it.
PartitionFormatter fat32_files_formatter(const std::string& label, const SourceTree& files,
                                         const ProgressFn& progress) {
  return [&label, &files, &progress, message = std::string()](PartitionView& view,
                                                              const DiskGeometryEx& geometry) mutable {
    message = fat_format_partition_with_files(view, geometry.Geometry, label, files, progress);
    return message.empty() ? nullptr : message.c_str();
  };
}

PartitionFormatter ext2_files_formatter(const std::string& label, const SourceTree& files,
                                        const ProgressFn& progress) {
  return [&label, &files, &progress, message = std::string()](PartitionView& view,
                                                              const DiskGeometryEx& geometry) mutable {
    message = ext2_format_partition_with_files(view, geometry, label, files, progress);
    return message.empty() ? nullptr : message.c_str();
  };
}

}  // namespace

bool format_fat32(FormatterHost& host, const DiskSource& disks, int drive_number, int entry_index,
                  const std::string& label, const Seams& seams) {
  return format_drive_partition(host, disks, drive_number, entry_index, fat32_formatter(label, {}),
                                RefreshOrder::PauseThenRefresh, seams);
}

bool format_ext2(FormatterHost& host, const DiskSource& disks, int drive_number, int entry_index,
                 const std::string& label, const Seams& seams) {
  return format_drive_partition(host, disks, drive_number, entry_index, ext2_formatter(label, {}),
                                RefreshOrder::RefreshThenPause, seams);
}

bool format_fat32_in_session(FormatterHost& host, DiskSession& session, const PartitionJob& job) {
  const PreparedPartition& p = job.partition;
  const PartitionFormatter format = p.content ? fat32_files_formatter(p.label, *p.content, job.progress)
                                              : fat32_formatter(p.label, job.progress);
  return format_session_partition(host, session, job.window, job.geometry, format);
}

bool format_ext2_in_session(FormatterHost& host, DiskSession& session, const PartitionJob& job) {
  const PreparedPartition& p = job.partition;
  const PartitionFormatter format = p.content ? ext2_files_formatter(p.label, *p.content, job.progress)
                                              : ext2_formatter(p.label, job.progress);
  return format_session_partition(host, session, job.window, job.geometry, format);
}

}  // namespace kelvorn
