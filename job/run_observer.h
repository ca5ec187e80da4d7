// SPDX-License-Identifier: GPL-3.0-or-later
// What a run tells whoever watches it, as data, from the thread the run is on:
// the status line, each partition's start and end, the long step's progress,
// and how the run ended. The watcher is told; it never has to ask.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "disk/plan.h"
#include "job/format_host.h"

namespace kelvorn {

// How a run ended, for callers that report it beyond the messages (the command
// line's exit status, a batch's report).
enum class JobOutcome {
  None,       // no run yet
  Stopped,    // refused or failed before the first partition; the message was shown
  Cancelled,  // the sizes dialog was cancelled or the warning answered No; nothing written
  Failed,     // a partition failed (its formatter showed why), or the disk could not be flushed
  Formatted,  // every partition formatted and flushed; the success message was shown
};

// The end of a run as data: the outcome and the message that was shown for
// it (empty when the formatter that failed showed its own).
struct RunResult {
  JobOutcome outcome = JobOutcome::None;
  std::string message;
  int partitions_formatted = 0;  // of the run's count, in slot order
};

class RunObserver : public FormatterHost {
 public:
  // The status line.
  virtual void set_status(const std::string& text) = 0;
  // False while the partitions are formatted (a window takes no input), true after.
  virtual void enable_window(bool enabled) = 0;

  // Partition `index` (0-based) of `count` has begun or ended, and within a
  // partition the long step's bytes done of bytes to do.
  virtual void partition_started(int index, int count, PartitionType type, const std::string& label) {
    (void)index, (void)count, (void)type, (void)label;
  }
  virtual void partition_finished(int index, int count, bool formatted) { (void)index, (void)count, (void)formatted; }
  virtual void step_progress(std::uint64_t done, std::uint64_t total) { (void)done, (void)total; }
  // The run has ended, its disk handed back and its message shown; also when
  // it was refused or backed out of before the table.
  virtual void run_ended(const RunResult& result) { (void)result; }

  // Runs `step`, a part of the run that may block on the system (a service
  // that asks for a password, a wait for a disk another program holds, the
  // table, the partitions, udev's work after the run), and returns when it has
  // ended. A window runs it on another thread, goes on serving its events
  // (repaints, the status line, the step's messages) without taking input
  // meanwhile, and is told by that thread when the step has ended; by default
  // it runs here.
  virtual void run_off_window(const std::function<void()>& step) { step(); }
};

}  // namespace kelvorn
