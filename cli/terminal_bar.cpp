// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal_bar.h"

#include <ostream>

#include "job/run_meter.h"

namespace kelvorn::cli {

// Shows a run's progress, redrawing one line in place or writing a new line per call. The bar
// follows partitions until count_bytes has seen a total, then the share of bytes. A line drawn in
// place stays open until end is called.
void TerminalBar::draw(const DiskProgress& p) {
  std::string line = bytes_known_ ? run_bar_text(run_fraction_, p.started, p.count, p.status) + "  " + figures_
                                  : progress_bar_text(p.started, p.count, p.fraction, p.status);
  if (terminal_.progress_bar) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    line += "  " + seconds_text(seconds);
    // One column stays free, 79 of 80, because a wrapped line could not be redrawn with "\r".
    if (terminal_.columns > 1 && line.size() >= static_cast<std::size_t>(terminal_.columns)) {
      line.resize(static_cast<std::size_t>(terminal_.columns) - 1);
    }
    terminal_.err << "\r\x1b[K" << line << std::flush;
    open_ = true;
  } else {
    terminal_.err << line << std::endl;
  }
}

void TerminalBar::end() {
  if (open_) terminal_.err << std::endl;
  open_ = false;
}

void TerminalBar::count_bytes(const RunProgress& progress) {
  // A total of 0 would divide by zero, so the bar keeps its present measure.
  if (progress.total == 0) return;
  bytes_known_ = true;
  run_fraction_ = static_cast<double>(progress.done) / static_cast<double>(progress.total);
  figures_ = progress_figures(progress);
}

}  // namespace kelvorn::cli
