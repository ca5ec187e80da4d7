// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_host.h"

#include <condition_variable>
#include <iostream>
#include <system_error>
#include <thread>

#include "base/size_text.h"
#include "cli/held_signals.h"
#include "cli/value_parsers.h"
#include "job/format_job.h"
#include "job/run_meter.h"
#include "disk/size_rules.h"

namespace kelvorn::cli {

CliHost::CliHost(Terminal& terminal, int partition_count, bool show_all, bool assume_yes, SizeChoice sizes)
    : CommandLineHost(show_all),
      terminal_(terminal),
      partition_count_(partition_count),
      assume_yes_(assume_yes),
      sizes_(std::move(sizes)) {}

void CliHost::announce_stop_locked() {
  if (announced_ || !cancel_.requested()) return;
  announced_ = true;
  end_bar_locked();
  terminal_.err << "Stopping at the next safe point ..." << std::endl;
}

void CliHost::message(const Message& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  announce_stop_locked();
  end_bar_locked();
  std::ostream& stream = message.icon == MessageIcon::Information ? terminal_.out : terminal_.err;
  if (!message.partition.empty()) stream << message.partition << ": ";
  stream << plain_lines(message.text) << std::endl;
}

void CliHost::status(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  announce_stop_locked();
  status_ = text;
  // The bar runs while the partitions are written, and from the run's first
  // bytes on before them: the capacity check and the table.
  if (formatting_ || (bytes_known_ && started_ == 0 && !text.empty())) {
    if (started_ == 0 && !bar_open_) bar_start_ = std::chrono::steady_clock::now();
    draw_bar_locked();
    return;
  }
  end_bar_locked();
  if (!text.empty()) terminal_.err << text << std::endl;
}

void CliHost::partition_started(int index, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_ == 0 && !bar_open_) bar_start_ = std::chrono::steady_clock::now();
  started_ = index + 1;
  partition_count_ = count;
  step_fraction_ = 0;
  formatting_ = true;
}

void CliHost::partition_finished(int index, int count, bool formatted) {
  std::lock_guard<std::mutex> lock(mutex_);
  formatting_ = false;
  if (!formatted || index + 1 != count) return;
  if (bar_open_) {
    started_ = count + 1;  // a full bar
    run_fraction_ = 1;
    draw_bar_locked();
  }
  end_bar_locked();
}

void CliHost::step_progress(std::uint64_t done, std::uint64_t total) {
  std::lock_guard<std::mutex> lock(mutex_);
  step_fraction_ = total == 0 ? 0 : static_cast<double>(done) / static_cast<double>(total);
}

void CliHost::run_progress(const RunProgress& progress) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (progress.total == 0) return;
  bytes_known_ = true;
  run_fraction_ = static_cast<double>(progress.done) / static_cast<double>(progress.total);
  figures_ = progress_figures(progress);
}

void CliHost::run_summary(const RunSummary& summary) {
  std::lock_guard<std::mutex> lock(mutex_);
  end_bar_locked();
  terminal_.err << run_summary_text(summary) << std::endl;
}

// "[#########---------------] 2/4  Formatting Partition 2 ext2 (KOLU1) ...  1.2 s",
// with the bytes once they are counted: "... ext2 (KOLU1) ...  1.20 GB of 4.40
// GB, 29.30 MB/s, 2 min 10 s left  1.2 s"; cut to the terminal's width.
void CliHost::draw_bar_locked() {
  std::string line = bytes_known_ ? run_bar_text(run_fraction_, started_, partition_count_, status_) + "  " + figures_
                                  : progress_bar_text(started_, partition_count_, step_fraction_, status_);
  if (terminal_.progress_bar) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - bar_start_).count();
    line += "  " + seconds_text(seconds);
    if (terminal_.columns > 1 && line.size() >= static_cast<std::size_t>(terminal_.columns)) {
      line.resize(static_cast<std::size_t>(terminal_.columns) - 1);
    }
    terminal_.err << "\r\x1b[K" << line << std::flush;
    bar_open_ = true;
  } else {
    terminal_.err << line << std::endl;
  }
}

void CliHost::end_bar_locked() {
  if (bar_open_) terminal_.err << std::endl;
  bar_open_ = false;
}

void CliHost::run(const std::function<void()>& step) {
  // The job runs on a thread of its own and says when it has ended; meanwhile
  // the bar's elapsed time keeps moving, and Ctrl+C (SIGINT, SIGTERM, SIGHUP)
  // asks the run to stop at its next safe point instead of ending the
  // program: the run then says what state the disk is in.
  HeldSignals held;
  // The run looks at its safe points and before each write: a signal that
  // came is taken there at once.
  cancel_.listen_to([&held] { return held.take(); });
  struct StopListening {
    CancelToken& token;
    ~StopListening() { token.listen_to(nullptr); }
  } stop_listening{cancel_};
  announced_ = false;
  std::mutex ended_mutex;
  std::condition_variable ended_changed;
  bool ended = false;
  std::thread helper;
  try {
    helper = std::thread([&] {
      step();
      std::lock_guard<std::mutex> lock(ended_mutex);
      ended = true;
      ended_changed.notify_all();
    });
  } catch (const std::system_error&) {
    step();  // no thread could be started: the job runs here instead
    return;
  }
  std::unique_lock<std::mutex> ended_lock(ended_mutex);
  while (!ended_changed.wait_for(ended_lock, std::chrono::milliseconds(200), [&] { return ended; })) {
    std::lock_guard<std::mutex> lock(mutex_);
    announce_stop_locked();
    if (bar_open_) draw_bar_locked();
  }
  ended_lock.unlock();
  helper.join();
}

bool CliHost::yes_no(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  end_bar_locked();
  const SignalsLetThrough asking;
  return ask_yes_no(terminal_, plain_lines(text), assume_yes_);
}

bool CliHost::sizes(SizesRequest& request) {
  std::int64_t sizes[kMaxPartitions] = {};
  const SizeMessage message = settle_sizes(request, sizes);
  if (message != SizeMessage::None) show_message(size_message_with_detail(message, request, sizes));
  if (message != SizeMessage::None || sizes_cancelled_) {
    sizes_refused_ = !sizes_cancelled_;
    return false;
  }
  auto bpc = static_cast<std::uint32_t>(request.bytes_per_cylinder);
  std::lock_guard<std::mutex> lock(mutex_);
  take_given_bytes(sizes_, request);
  for (int row = 0; row < request.count; ++row) {
    request.sizes[row] = static_cast<std::int32_t>(sizes[row]);
    terminal_.err << row_name(request, row) << ": " << sizes[row] << " cylinders, "
                  << size_text(static_cast<std::uint64_t>(sizes[row]) * bpc) << std::endl;
  }
  return true;
}

// The sizes before the checks: the command line's, the equal split, or typed
// ones when the terminal can be asked and --yes was not given. The count of
// given sizes was checked with the arguments: one per partition, or one less.
SizeMessage CliHost::settle_sizes(const SizesRequest& request, std::int64_t sizes[kMaxPartitions]) {
  if (sizes_.unit != SizeChoice::Unit::None || !terminal_.interactive || assume_yes_) {
    return settle_given_sizes(sizes_, request, sizes);
  }
  for (int row = 0; row < request.count; ++row) sizes[row] = request.sizes[row];
  if (!type_sizes(request, sizes)) return SizeMessage::None;  // cancelled
  return complete_sizes(request, request.count - 1, sizes);
}

// Asks for every size but the last on the terminal; an empty answer keeps the
// shown one. False when the input ends (like Cancel).
bool CliHost::type_sizes(const SizesRequest& request, std::int64_t sizes[kMaxPartitions]) {
  const SignalsLetThrough asking;
  auto bpc = static_cast<std::uint32_t>(request.bytes_per_cylinder);
  std::int64_t total = 0;
  for (int row = 0; row < request.count; ++row) total += request.sizes[row];
  terminal_.err << total << " Cylinders, 1 Cylinder = " << size_text(bpc) << std::endl;
  for (int row = 0; row + 1 < request.count; ++row) {
    for (;;) {
      terminal_.err << row_name(request, row) << " size in cylinders [" << sizes[row] << "]: " << std::flush;
      std::string line;
      if (!std::getline(terminal_.in, line)) {
        sizes_cancelled_ = true;
        return false;
      }
      std::int64_t value = 0;
      if (line.empty()) break;
      if (parse_count(line, 0x7FFFFFFF, &value)) {
        sizes[row] = value;
        break;
      }
      terminal_.err << "A whole number of cylinders, please." << std::endl;
    }
  }
  return true;
}

}  // namespace kelvorn::cli
