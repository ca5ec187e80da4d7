// SPDX-License-Identifier: GPL-3.0-or-later
// The format job's window on a terminal: messages on stderr (the success
// message on stdout), the warning answered by --yes or on the terminal, the
// sizes given on the command line (or typed), and a progress bar on stderr
// while the partitions are written.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "cli/command_line_host.h"
#include "cli/terminal.h"

namespace kelvorn::cli {

class CliHost : public CommandLineHost {
 public:
  CliHost(Terminal& terminal, int partition_count, bool show_all, bool assume_yes, SizeChoice sizes);

  // Runs `job` (a run that tells this host) and returns when it has ended.
  // With a progress bar the job runs on a thread of its own, so that the
  // bar's elapsed time keeps moving while a step blocks.
  void run(const std::function<void()>& job);

  // The sizes given were refused (the reason was shown); nothing was written.
  bool sizes_refused() const { return sizes_refused_; }
  // Ctrl+C (or SIGTERM, SIGHUP) during the run asked it to stop.
  bool stop_asked() const { return cancel_.requested(); }
  const CancelToken* cancel_token() const override { return &cancel_; }

 protected:
  // "Partition 2 FAT32 (DATA): Size must be at least 32 MB!"
  void message(const Message& message) override;
  void status(const std::string& text) override;
  void partition_started(int index, int count) override;
  void partition_finished(int index, int count, bool formatted) override;
  void step_progress(std::uint64_t done, std::uint64_t total) override;
  void run_progress(const RunProgress& progress) override;
  void run_summary(const RunSummary& summary) override;
  bool yes_no(const std::string& text) override;
  bool sizes(SizesRequest& request) override;

 private:
  SizeMessage settle_sizes(const SizesRequest& request, std::int64_t sizes[kMaxPartitions]);
  bool type_sizes(const SizesRequest& request, std::int64_t sizes[kMaxPartitions]);
  void draw_bar_locked();
  // Once Ctrl+C asked the run to stop: says so, once.
  void announce_stop_locked();
  void end_bar_locked();

  Terminal& terminal_;
  int partition_count_;
  bool assume_yes_;
  SizeChoice sizes_;
  bool sizes_refused_ = false;
  bool sizes_cancelled_ = false;

  std::mutex mutex_;
  std::string status_;
  int started_ = 0;         // partitions whose format has begun
  bool formatting_ = false; // a partition is being formatted: status texts go into the bar
  double step_fraction_ = 0;  // how much of the current partition's long step is done
  bool bar_open_ = false;   // a bar line is on the terminal without its newline
  std::chrono::steady_clock::time_point bar_start_;
  bool bytes_known_ = false;  // the run's bytes are counted: the bar moves by them
  double run_fraction_ = 0;
  std::string figures_;       // "1.20 GB of 4.40 GB, 29.30 MB/s, 2 min 10 s left"
  CancelToken cancel_;
  bool announced_ = false;  // "Stopping at the next safe point ..." was shown
};

}  // namespace kelvorn::cli
