// SPDX-License-Identifier: GPL-3.0-or-later
// The window of one disk's run in a batch: every disk has its own host, which
// keeps the run's messages and progress for the report, prints them as plain
// lines when that is how the batch reports, and answers the warning with the
// one answer the whole batch was given.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_line_host.h"

namespace kelvorn::cli {

// The one answer to the warning for every run of a batch. Each run asks when
// its checks have passed, and waits; the batch answers once every run has
// asked or ended.
class BatchAnswer {
 public:
  // A run asks: waits for the answer.
  bool wait_for_answer();
  // A run has ended (after the answer, or before it when it was refused).
  void run_ended();
  // Waits until `runs` runs have asked or ended; the number that asked.
  int wait_until_asked(int runs);
  void give(bool yes);
  // Waits at most `timeout` for `runs` runs to end; true when they have.
  bool wait_until_ended(int runs, std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int asking_ = 0;
  int ended_ = 0;
  std::optional<bool> answer_;
};

// Where a batch's plain lines go: one stream, one line at a time.
struct BatchLines {
  std::ostream& stream;
  std::mutex mutex;
};

// What the report shows of a run.
struct DiskProgress {
  std::string status;          // the status line's text
  int started = 0;             // partitions begun
  int count = 0;               // partitions planned
  double fraction = 0;         // of the running partition's long step
  std::vector<std::string> messages;
  bool asked = false;          // the run's checks passed and it asked the warning
  bool succeeded = false;      // the run ended with every partition formatted and flushed
};

class BatchDiskHost : public CommandLineHost {
 public:
  BatchDiskHost(BatchAnswer& answer, BatchLines& lines, std::string name, bool show_all, const SizeChoice& sizes);

  // From now on status texts and messages are also printed as plain lines
  // ("NAME: text"), as they come.
  void print_lines();
  DiskProgress progress() const;
  // The run has ended so.
  void ended(const RunResult& result);

 protected:
  // A batch prints every message as a line; its verdict comes from the outcome.
  void message(const Message& message) override;
  void status(const std::string& text) override;
  void partition_started(int index, int count) override;
  void partition_finished(int index, int count, bool formatted) override;
  void step_progress(std::uint64_t done, std::uint64_t total) override;
  bool yes_no(const std::string& text) override;
  bool sizes(SizesRequest& request) override;

 private:
  void print_locked(const std::string& text);

  BatchAnswer& answer_;
  BatchLines& lines_;
  const std::string name_;
  const SizeChoice& sizes_;

  mutable std::mutex mutex_;
  DiskProgress progress_;
  bool printing_ = false;
};

}  // namespace kelvorn::cli
