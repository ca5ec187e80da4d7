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

#include "cli/command_line_sizes.h"
#include "cli/terminal.h"
#include "cli/capacity_options.h"
#include "job/job_host.h"

namespace kelvorn::cli {

class CliHost : public JobHost {
 public:
  CapacityCheck capacity = CapacityCheck::Refuse;  // what capacity_check() answers

  CliHost(Terminal& terminal, int partition_count, bool show_all, bool assume_yes, SizeChoice sizes);

  void begin_wait_cursor() override {}
  void end_wait_cursor() override {}
  void show_message(const std::string& text, MessageIcon icon = MessageIcon::None) override;
  bool fixed_disks_allowed() const override { return show_all_; }
  CapacityCheck capacity_check() const override { return capacity; }
  std::string real_size_advice(const std::string& real) const override { return cli_real_size_advice(real); }
  std::string fixed_disk_hint() const override { return kFixedDiskHint; }

  void set_status(const std::string& text) override;
  bool ask_question(const std::string& text) override;
  // The warning; on its line before, that the disk gets a GPT when it does.
  bool confirm_format(const FormatWarning& warning) override;
  bool edit_sizes(SizesRequest& request) override;
  void enable_window(bool) override {}
  // "Partition 2 FAT32 (DATA): Size must be at least 32 MB!"
  void show_partition_message(const std::string& title, const std::string& text) override {
    show_message(title + ": " + text);
  }
  void run_off_window(const std::function<void()>& step) override;
  void partition_started(int index, int count, PartitionType type, const std::string& label) override;
  void partition_finished(int index, int count, bool formatted) override;
  void step_progress(std::uint64_t done, std::uint64_t total) override;

  // The sizes given were refused (the reason was shown); nothing was written.
  bool sizes_refused() const { return sizes_refused_; }

 private:
  SizeMessage settle_sizes(const SizesRequest& request, std::int64_t sizes[kMaxPartitions]);
  bool type_sizes(const SizesRequest& request, std::int64_t sizes[kMaxPartitions]);
  void draw_bar_locked();
  void end_bar_locked();

  Terminal& terminal_;
  int partition_count_;
  bool show_all_;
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
};

}  // namespace kelvorn::cli
