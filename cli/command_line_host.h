// SPDX-License-Identifier: GPL-3.0-or-later
// The format job's host on the command line, one class for a run of its own
// and for every disk of a batch; where it sits is data (a batch seat or none).
// Alone it talks to the terminal: messages on stderr (the success message on
// stdout), the warning answered by --yes or on the terminal, the sizes given on
// the command line (or typed), a progress bar on stderr while the partitions
// are written. In a batch it keeps the run's messages and progress for the
// report, prints them as plain "NAME: text" lines when that is how the batch
// reports, and answers the warning with the one answer the whole batch was given.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "base/cancel_token.h"
#include "cli/batch_answer.h"
#include "cli/capacity_options.h"
#include "cli/command_line_sizes.h"
#include "cli/terminal.h"
#include "cli/terminal_bar.h"
#include "job/job_host.h"

namespace kelvorn::cli {

// What the command line decided for a run before it starts.
struct HostOptions {
  int partition_count = 0;
  bool show_all = false;    // --all: a disk that is not removable may be formatted
  bool assume_yes = false;  // --yes answers the warning
  CapacityCheck capacity = CapacityCheck::Refuse;
  SizeChoice sizes;
  // What names the disk above the warning ("Disk 3 (SanDisk Ultra, 14.91
  // GB, /dev/sdb)"); empty for none.
  std::string disk_line;
};

// One disk's place in a batch: the batch's one answer, the stream of its
// plain lines, the disk's name before each of them, and the batch's stop
// (null when it has none).
struct BatchSeat {
  BatchAnswer& answer;
  BatchLines& lines;
  std::string name;
  const CancelToken* cancel = nullptr;
};

class CommandLineHost final : public JobHost {
 public:
  // A run of its own on the terminal.
  CommandLineHost(Terminal& terminal, HostOptions options);
  // One disk of a batch: sizes are never asked, the warning is the batch's.
  CommandLineHost(Terminal& terminal, HostOptions options, BatchSeat seat);

  bool fixed_disks_allowed() const override { return options_.show_all; }
  CapacityCheck capacity_check() const override { return options_.capacity; }
  std::string real_size_advice(const std::string& real) const override { return cli_real_size_advice(real); }
  std::string fixed_disk_hint() const override { return kFixedDiskHint; }
  const CancelToken* cancel_token() const override { return seat_ ? seat_->cancel : &cancel_; }

  void tell(const RunEvent& event) override;
  // The warning is asked as the desktop shows it: the disk, what is on it now,
  // the new layout with the folders copied; a counterfeit's refusal is shown
  // as any other.
  Answer ask(const Question& question) override;

  // Runs `job` (a run that tells this host) and returns when it has ended.
  // The job runs on a thread of its own, so that the bar's elapsed time keeps
  // moving while a step blocks, and Ctrl+C (SIGINT, SIGTERM, SIGHUP) asks it
  // to stop at its next safe point instead of ending the program.
  void run(const std::function<void()>& job);
  // The sizes given were refused (the reason was shown); nothing was written.
  bool sizes_refused() const { return sizes_refused_; }
  // Ctrl+C (or SIGTERM, SIGHUP) during the run asked it to stop.
  bool stop_asked() const { return cancel_token() && cancel_token()->requested(); }

  // In a batch: from now on status texts and messages are also printed as
  // plain lines ("NAME: text"), as they come.
  void print_lines();
  DiskProgress progress() const;
  // The run has ended so.
  void ended(const RunResult& result);

 private:
  void message(const Message& message);
  void status(const std::string& text);
  void partition_started(int index, int count);
  void partition_finished(int index, int count, bool formatted);
  void run_summary(const RunSummary& summary);
  bool yes_no(const std::string& text);
  bool sizes(SizesRequest& request);
  bool types_sizes() const;
  SizeMessage typed_sizes(const SizesRequest& view, std::int64_t sizes[kMaxPartitions]);
  // Once Ctrl+C asked the run to stop: says so, once.
  void announce_stop_locked();
  // A batch's "NAME: text" lines, once it prints them.
  void print_locked(const std::string& text);

  Terminal& terminal_;
  const HostOptions options_;
  const std::optional<BatchSeat> seat_;
  bool sizes_refused_ = false;
  bool sizes_cancelled_ = false;

  mutable std::mutex mutex_;
  DiskProgress progress_;
  TerminalBar bar_;
  bool formatting_ = false;  // a partition is being formatted: status texts go into the bar
  bool printing_ = false;    // a batch prints its lines
  CancelToken cancel_;
  bool announced_ = false;   // "Stopping at the next safe point ..." was shown
};

}  // namespace kelvorn::cli
