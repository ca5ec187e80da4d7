// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal kelvorn-cli talks to, and what every host of the command line
// writes on it the same way: the yes/no question and a progress bar's line.
#pragma once

#include <iosfwd>
#include <string>

#include "os/disk_access.h"
#include "base/seams.h"

namespace kelvorn::cli {

struct Terminal {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool interactive = false;   // questions can be asked on `in`
  bool progress_bar = false;  // `err` is a terminal: the bar is redrawn in place
  int columns = 0;            // the terminal's width when known, 0 otherwise
  RunContext context = {};    // the clock, UUIDs and SOURCE_DATE_EPOCH main() read from the environment
  // The disks drive numbers and devices name, as main() reaches them (names no disk until set).
  DiskSource disks = {};
  DiskAccess disk_access = DiskAccess::Direct;  // how: None makes an empty list say how to get disks
};

// Asks `question` on stderr with " [y/N] ": --yes answers it; without a
// terminal to ask on, the answer is no (and says so). True for yes.
bool ask_yes_no(Terminal& terminal, const std::string& question, bool assume_yes);

// Message texts break lines with "\n"; a "\r\n" that came with one (a disk's
// identity) becomes "\n" too.
std::string plain_lines(std::string text);

// "[#########---------------] 2/4  Formatting Partition 2 ext2 (KOLU1) ...":
// partition `started` (1-based) of `count` is running with `fraction` of its
// long step done; `started` above `count` is a full bar.
std::string progress_bar_text(int started, int count, double fraction, const std::string& status);
// The same with the bar filled to `run_fraction` of the whole run's bytes.
std::string run_bar_text(double run_fraction, int started, int count, const std::string& status);

// "1.2 s"
std::string seconds_text(double seconds);

}  // namespace kelvorn::cli
