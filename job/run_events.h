// SPDX-License-Identifier: GPL-3.0-or-later
// What a run tells whoever watches it, as data, from the thread the run is on:
// the status line, that it is at work on a step the user waits for, the
// messages to show, each partition's start and end and the long step's
// progress (how the run ended is what it returns). The watcher is told; it
// never has to ask. How it shows them is the front end's business.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/cancel_token.h"
#include "disk/plan.h"

namespace kelvorn {

// None: as the message comes (a front end shows a failure's message, None, as an error).
enum class MessageIcon { None, Information, Question, Warning, Error };

// How a run ended, for callers that report it beyond the messages (the command
// line's exit status, a batch's report).
enum class JobOutcome {
  None,       // no run yet
  Stopped,    // refused or failed before the first partition; the message was shown
  Cancelled,  // the sizes dialog was cancelled, the warning answered No, or the run
              // cancelled before the table; nothing written
  CancelledPartway,  // cancelled once the table was written: the partitions before are formatted, the rest not
  Failed,     // a partition failed (its formatter showed why), or the disk could not be flushed
  Formatted,  // every partition formatted and flushed; the success message was shown
};

// One partition as the end of a run tells of it.
struct PartitionSummary {
  PartitionType type = kTypeFat32;
  std::string label;
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;  // files copied from its folder
  bool formatted = false;
};

// What a run did, for the summary at its end: each partition, the seconds the
// run took from the table on, and the real size the plan was laid out on
// where only a counterfeit disk's first bytes were used (0: the whole disk).
struct RunSummary {
  std::vector<PartitionSummary> partitions;
  double seconds = 0;
  std::uint64_t real_size_limit = 0;
};

// The end of a run as data: the outcome and the message that was shown for
// it (empty when the formatter that failed showed its own).
struct RunResult {
  JobOutcome outcome = JobOutcome::None;
  std::string message;
  int partitions_formatted = 0;  // of the run's count, in slot order
  RunSummary summary{};          // once the table was written
};

// The status line's text (empty: cleared).
struct StatusLine {
  std::string text;
};
// A step the user waits for begins (true) or ends (false); steps nest.
struct Working {
  bool begun = true;
};
// A message to show, `partition` naming the partition it is about ("Partition 2
// FAT32 (DATA)"), if any. Lines are separated by "\n".
struct Message {
  std::string text;
  MessageIcon icon = MessageIcon::None;
  std::string partition;
};
// Partition `index` (0-based) of `count` has begun or ended.
struct PartitionStarted {
  int index = 0, count = 0;
  PartitionType type = kTypeFat32;
  std::string label;
};
struct PartitionFinished {
  int index = 0, count = 0;
  bool formatted = false;
};
// Within a partition, the long step's bytes done of bytes to do.
struct StepProgress {
  std::uint64_t done = 0, total = 0;
};
// The whole run's bytes: `done` of `total` planned (the capacity check, the
// table, every partition, the read-back), `moved` the bytes really read and
// written so far, in `seconds` since the run began to work the disk.
struct RunProgress {
  std::uint64_t done = 0, total = 0, moved = 0;
  double seconds = 0;
};
using RunEvent =
    std::variant<StatusLine, Working, Message, PartitionStarted, PartitionFinished, StepProgress, RunProgress, RunSummary>;

// Whoever watches a run (or a single format entry): told every event, and
// asked the one thing the run needs to know of its front end.
class RunEvents {
 public:
  virtual ~RunEvents() = default;
  virtual void tell(const RunEvent& event) = 0;

  // Whether disks that are not removable may be formatted ("Show All" granted).
  virtual bool fixed_disks_allowed() const = 0;
  // The line under "Selected Disk is not a removable medium": how this front
  // end lets a disk that is not removable be formatted; empty for none.
  virtual std::string fixed_disk_hint() const { return {}; }
  // Where the user asks the run to stop (Cancel, Escape, the close box,
  // Ctrl+C); null when nobody can. The run looks at it at its safe points.
  virtual const CancelToken* cancel_token() const { return nullptr; }
  bool cancel_requested() const { return cancel_token() && cancel_token()->requested(); }

  // Short ways to tell the common events.
  void set_status(const std::string& text) { tell(StatusLine{text}); }
  void working(bool begun) { tell(Working{begun}); }
  void show_message(const std::string& text, MessageIcon icon = MessageIcon::None) { tell(Message{text, icon, {}}); }
  void show_partition_message(const std::string& partition, const std::string& text) {
    tell(Message{text, MessageIcon::None, partition});
  }
};

}  // namespace kelvorn
