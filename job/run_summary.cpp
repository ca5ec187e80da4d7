// SPDX-License-Identifier: GPL-3.0-or-later
// What a run says at its end and when it was stopped.
#include <string>

#include "base/printable.h"
#include "base/size_text.h"
#include "job/format_job.h"
#include "job/run_meter.h"
#include "registry/file_systems.h"

namespace kelvorn {

// Builds the closing texts of a run as plain strings: one for a run cancelled before the table,
// and one that lists the partitions in order, then the time taken and any size limit.
std::string cancelled_before_table_text(int drive_number) {
  return "Format cancelled: nothing was written, Disk " + std::to_string(drive_number) + " is as it was.";
}

std::string run_summary_text(const RunSummary& summary) {
  std::string text;
  for (std::size_t k = 0; k < summary.partitions.size(); ++k) {
    const PartitionSummary& partition = summary.partitions[k];
    // Slots count from 0 here and from 1 in the text, so k = 0 reads "Partition 1".
    text += "Partition " + std::to_string(k + 1) + ": " + std::string(file_system(partition.type).name());
    if (!partition.label.empty()) text += " \"" + printable(partition.label) + "\"";
    text += ", " + size_text(partition.bytes);
    if (partition.files > 0) {
      text += ", " + std::to_string(partition.files) + (partition.files == 1 ? " file" : " files") + " copied";
    }
    if (!partition.formatted) text += ", not formatted";
    text += "\n";
  }
  // Every partition line ended in a newline, so the time starts a line of its own; the limit below
  // brings its newline in front, and none is added at the end.
  text += "Time taken: " + duration_text(summary.seconds);
  if (summary.real_size_limit > 0) {
    text += "\nOnly the first " + size_text(summary.real_size_limit) + " of the disk are used: the real size it holds.";
  }
  return text;
}

}  // namespace kelvorn
