// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar of a run of its own on the terminal: redrawn in place on
// stderr when that is a terminal, a line per change otherwise.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "cli/terminal.h"
#include "job/run_events.h"

namespace kelvorn::cli {

// What the bar shows of a run, and what a batch's report shows of each of
// its runs.
struct DiskProgress {
  std::string status;          // the status line's text
  int started = 0;             // partitions begun
  int count = 0;               // partitions planned
  double fraction = 0;         // of the running partition's long step
  std::vector<std::string> messages;
  bool asked = false;          // the run's checks passed and it asked the warning
  bool succeeded = false;      // the run ended with every partition formatted and flushed
};

class TerminalBar {
 public:
  explicit TerminalBar(Terminal& terminal) : terminal_(terminal) {}

  // "[#########---------------] 2/4  Formatting Partition 2 ext2 (KOLU1) ...  1.2 s",
  // with the bytes once they are counted: "... ext2 (KOLU1) ...  1.20 GB of
  // 4.40 GB, 29.30 MB/s, 2 min 10 s left  1.2 s"; cut to the terminal's width.
  void draw(const DiskProgress& progress);
  // Ends the bar's line when one is open.
  void end();
  bool open() const { return open_; }
  // The elapsed time counts from now, unless a bar is already drawn.
  void start_clock() {
    if (!open_) start_ = std::chrono::steady_clock::now();
  }
  // The whole run's bytes: from now on the bar moves by them.
  void count_bytes(const RunProgress& progress);
  bool bytes_known() const { return bytes_known_; }
  // The bar is drawn full.
  void fill() { run_fraction_ = 1; }

 private:
  Terminal& terminal_;
  bool open_ = false;  // a bar line is on the terminal without its newline
  std::chrono::steady_clock::time_point start_;
  bool bytes_known_ = false;
  double run_fraction_ = 0;
  std::string figures_;  // "1.20 GB of 4.40 GB, 29.30 MB/s, 2 min 10 s left"
};

}  // namespace kelvorn::cli
