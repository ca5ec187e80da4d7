// SPDX-License-Identifier: GPL-3.0-or-later
// What every run of the command line answers the same way, whether it formats
// one disk on the terminal (CliHost) or one of a batch (BatchDiskHost): the
// disks it may take, the capacity check, the advice and hints it words, and
// the events and questions each of them takes to its own methods.
#pragma once

#include <cstdint>
#include <string>

#include "cli/capacity_options.h"
#include "cli/command_line_sizes.h"
#include "job/job_host.h"

namespace kelvorn::cli {

class CommandLineHost : public JobHost {
 public:
  CapacityCheck capacity = CapacityCheck::Refuse;  // what capacity_check() answers

  // What names the disk above the warning ("Disk 3 (SanDisk Ultra, 14.91
  // GB, /dev/sdb)"); empty for none.
  std::string disk_line;

  explicit CommandLineHost(bool show_all) : show_all_(show_all) {}

  bool fixed_disks_allowed() const override { return show_all_; }
  CapacityCheck capacity_check() const override { return capacity; }
  std::string real_size_advice(const std::string& real) const override { return cli_real_size_advice(real); }
  std::string fixed_disk_hint() const override { return kFixedDiskHint; }

  void tell(const RunEvent& event) override;
  // The warning is asked as the desktop shows it: the disk, what is on it now,
  // the new layout with the folders copied; a counterfeit's refusal is shown
  // as any other.
  Answer ask(const Question& question) override;

 protected:
  virtual void message(const Message& message) = 0;
  virtual void status(const std::string& text) = 0;
  virtual void partition_started(int index, int count) = 0;
  virtual void partition_finished(int index, int count, bool formatted) = 0;
  virtual void step_progress(std::uint64_t done, std::uint64_t total) = 0;
  // The whole run's bytes, and the summary at its end (nothing to do by default).
  virtual void run_progress(const RunProgress& progress) { (void)progress; }
  virtual void run_summary(const RunSummary& summary) { (void)summary; }
  virtual bool yes_no(const std::string& text) = 0;
  virtual bool sizes(SizesRequest& request) = 0;

 private:
  const bool show_all_;
};

}  // namespace kelvorn::cli
