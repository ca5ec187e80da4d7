// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/format_batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>

#include "cli/batch_report.h"
#include "cli/cli.h"
#include "cli/format_disks.h"
#include "cli/plan_text.h"
#include "base/printable.h"

namespace kelvorn::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Formats several disks side by side. The calling thread finds the disks, gives each a DiskRun
// with its own host and plan copy, and starts a thread for each one not refused. They meet in one
// shared BatchAnswer: the runs ask, the calling thread puts a single question to the user and
// answers them all, then redraws progress until they end. The threads are joined before unused
// images are removed and the summary is built.
constexpr std::chrono::milliseconds kRedraw{200};

// One disk of the batch and its run.
struct DiskRun {
  FormatDisk disk;
  std::unique_ptr<CommandLineHost> host;
  PartitionPlan plan;
  RunResult result;  // how its run ended
  std::thread thread;
  std::atomic<Clock::rep> ended{0};  // when the run ended (ticks of Clock), 0 while it runs
};

struct Batch {
  // Held by pointer because an atomic can't be moved, and because each thread keeps the address of
  // its DiskRun.
  std::vector<std::unique_ptr<DiskRun>> runs;
  BatchAnswer answer;
  Clock::time_point answered{};
};

std::vector<FormatDisk> find_disks(const DiskSource& source, const FormatRequest& request) {
  if (request.all_removable) return removable_disks(source);
  std::vector<FormatDisk> disks;
  for (const TargetArgument& argument : request.targets) disks.push_back(find_disk(source, argument));
  return disks;
}

// Starts the runs of the disks not refused; the number started.
int start_runs(Batch& batch, BatchAnswer& answer) {
  int started = 0;
  for (auto& run : batch.runs) {
    if (!run->disk.refusal.empty()) continue;
    DiskRun* r = run.get();
    try {
      r->thread = std::thread([r, &answer] {
        r->result = run_format_job(*r->host, r->plan, r->disk.target);
        r->host->ended(r->result);
        // Stored after the result, so a reader that sees a nonzero value finds `result` complete;
        // zero stands for a run still going.
        r->ended = Clock::now().time_since_epoch().count();
        answer.run_ended();
      });
      // Counted once the thread exists: the waits are given this number, and a run that never
      // started would not report to them.
      ++started;
    } catch (const std::system_error& e) {
      r->disk.refusal = std::string("can't start a run for this disk: ") + e.what();
    }
  }
  return started;
}

std::vector<DiskReport> reports(const Batch& batch, Clock::time_point now) {
  std::vector<DiskReport> out;
  for (const auto& run : batch.runs) {
    DiskReport report{printable(run->disk.name), run->disk.identity, run->disk.refusal, run->host->progress()};
    const Clock::rep ended = run->ended.load();
    report.ended = ended != 0;
    if (batch.answered != Clock::time_point{} && report.progress.asked) {
      // An ended run's clock stands still: answered at 10 s and ended at 70 s, it shows 60 s
      // however late the report is made.
      const Clock::time_point end = report.ended ? Clock::time_point(Clock::duration(ended)) : now;
      report.seconds = std::chrono::duration<double>(end - batch.answered).count();
    }
    out.push_back(std::move(report));
  }
  return out;
}

// A line per disk, redrawn in place on a terminal until every run has ended.
void show_progress(Batch& batch, int started, Terminal& terminal) {
  std::size_t width = 0;
  for (const auto& run : batch.runs) width = std::max(width, printable(run->disk.name).size());
  bool drawn = false;
  for (bool ended = false; !ended;) {
    // A frame is drawn after this wait even when it returns true, so the last one shows how the
    // runs ended.
    ended = batch.answer.wait_until_ended(started, kRedraw);
    if (!terminal.progress_bar) continue;
    std::vector<DiskReport> disks = reports(batch, Clock::now());
    if (drawn) terminal.err << "\x1b[" << disks.size() << "A";
    for (const DiskReport& disk : disks) {
      std::string line = progress_line(disk, width);
      // A wrapped line would take two rows and throw off the cursor's move up by one row per disk:
      // at 80 columns, a line of 80 characters or more is cut to 79.
      if (terminal.columns > 1 && line.size() >= static_cast<std::size_t>(terminal.columns)) {
        line.resize(static_cast<std::size_t>(terminal.columns) - 1);
      }
      terminal.err << "\r\x1b[K" << line << "\n";
    }
    terminal.err << std::flush;
    drawn = true;
  }
}

}  // namespace

int format_batch(const FormatRequest& request, bool show_all, bool assume_yes, Terminal& terminal) {
  std::vector<FormatDisk> disks = find_disks(terminal.disks, request);
  if (disks.empty()) {
    return usage_error(terminal, "format", "no removable disks found ('kelvorn-cli list --all' lists every disk)");
  }
  // Checked before prepare_image_disk(), which may create files, so this refusal leaves none
  // behind.
  std::string twice = disk_given_twice(disks);
  if (!twice.empty()) return usage_error(terminal, "format", twice + " is given twice: one disk takes one run");
  for (FormatDisk& disk : disks) {
    if (disk.is_image && disk.refusal.empty()) prepare_image_disk(disk, request);
  }
  terminal.err << describe_plan(request.plan);
  if (request.plan.different_sizes && request.sizes.unit == SizeChoice::Unit::None) {
    terminal.err << "Sizes are not asked for several disks: each gets the equal split (--cylinders or --sizes set them)."
                 << std::endl;
  }

  BatchLines lines{terminal.err, {}};
  Batch batch;
  for (FormatDisk& disk : disks) {
    auto run = std::make_unique<DiskRun>();
    HostOptions options{request.plan.count, show_all, assume_yes, request.capacity, request.sizes, {}};
    // The name is read here, before the disk is moved into the run.
    run->host = std::make_unique<CommandLineHost>(terminal, std::move(options),
                                                  BatchSeat{batch.answer, lines, printable(disk.name)});
    run->disk = std::move(disk);
    run->disk.target.seams = request.seams;
    run->plan = request.plan;
    batch.runs.push_back(std::move(run));
  }
  const int started = start_runs(batch, batch.answer);
  const int asking = batch.answer.wait_until_asked(started);
  std::vector<DiskReport> before = reports(batch, Clock::now());
  terminal.err << refusals_text(before);
  // With no run asking there is nothing to confirm: the question is skipped, and the call goes on
  // to the summary.
  const bool yes = asking > 0 && ask_yes_no(terminal, batch_warning(before), assume_yes);
  // Set before the answer goes out, so time spent at the question is not counted as formatting
  // time.
  batch.answered = Clock::now();
  if (yes && !terminal.progress_bar) {
    for (auto& run : batch.runs) run->host->print_lines();
  }
  // Given on no as well: the runs wait for it, and the joins below need them to end.
  batch.answer.give(yes);
  if (yes) show_progress(batch, started, terminal);
  for (auto& run : batch.runs) {
    if (run->thread.joinable()) run->thread.join();
    // An image made for a run that wrote nothing goes again.
    const JobOutcome outcome = run->result.outcome;
    if (run->disk.image.created &&
        (outcome == JobOutcome::None || outcome == JobOutcome::Stopped || outcome == JobOutcome::Cancelled)) {
      ::unlink(run->disk.image.path.c_str());
    }
  }
  if (asking > 0 && !yes) return kExitNotConfirmed;
  std::vector<DiskReport> after = reports(batch, Clock::now());
  terminal.out << summary_table(after) << std::flush;
  // all_of is true for an empty list, but a call without disks has already returned above.
  const bool all = std::all_of(after.begin(), after.end(), [](const DiskReport& d) { return disk_formatted(d); });
  return all ? kExitFormatted : kExitFailed;
}

}  // namespace kelvorn::cli
