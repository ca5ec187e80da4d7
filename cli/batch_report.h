// SPDX-License-Identifier: GPL-3.0-or-later
// What a batch shows: the disks refused before anything was written, the one
// warning for the disks it will format, a line per disk while they run, and
// the summary table at the end.
#pragma once

#include <string>
#include <vector>

#include "cli/terminal_bar.h"

namespace kelvorn::cli {

struct DiskReport {
  std::string name;      // as the call names the disk, control characters escaped
  std::string identity;  // the disk and its size
  std::string refusal;   // refused before its run started: why
  DiskProgress progress;
  bool ended = false;    // the run is over
  double seconds = -1;   // from the answer to the end of the run; negative when it did not run after it
};

// "NAME: reason" lines of the disks refused before the warning; empty when none.
std::string refusals_text(const std::vector<DiskReport>& disks);

// "WARNING: All data on these N disks will be deleted!", a line per disk that
// asked (name, identity and size), and the question.
std::string batch_warning(const std::vector<DiskReport>& disks);

// A disk's line while the batch runs: name, progress bar and status, or how it ended.
std::string progress_line(const DiskReport& disk, std::size_t name_width);

// The summary table: disk, identity, result or message, time; then the count formatted.
std::string summary_table(const std::vector<DiskReport>& disks);

// A disk whose run formatted every partition and flushed the disk.
inline bool disk_formatted(const DiskReport& disk) { return disk.refusal.empty() && disk.progress.succeeded; }

}  // namespace kelvorn::cli
