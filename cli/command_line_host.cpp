// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line_host.h"

#include <ostream>

#include "cli/held_signals.h"
#include "job/format_job.h"
#include "ui/warning_details.h"

namespace kelvorn::cli {

namespace {

DiskProgress planned(int partition_count) {
  DiskProgress progress;
  progress.count = partition_count;
  return progress;
}

}  // namespace

CommandLineHost::CommandLineHost(Terminal& terminal, HostOptions options)
    : terminal_(terminal), options_(std::move(options)), progress_(planned(options_.partition_count)), bar_(terminal) {}

CommandLineHost::CommandLineHost(Terminal& terminal, HostOptions options, BatchSeat seat)
    : terminal_(terminal),
      options_(std::move(options)),
      seat_(std::move(seat)),
      progress_(planned(options_.partition_count)),
      bar_(terminal) {}

void CommandLineHost::tell(const RunEvent& event) {
  if (const auto* m = std::get_if<Message>(&event)) {
    message(*m);
  } else if (const auto* s = std::get_if<StatusLine>(&event)) {
    status(s->text);
  } else if (const auto* p = std::get_if<PartitionStarted>(&event)) {
    partition_started(p->index, p->count);
  } else if (const auto* f = std::get_if<PartitionFinished>(&event)) {
    partition_finished(f->index, f->count, f->formatted);
  } else if (const auto* g = std::get_if<StepProgress>(&event)) {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.fraction = g->total == 0 ? 0 : static_cast<double>(g->done) / static_cast<double>(g->total);
  } else if (const auto* r = std::get_if<RunProgress>(&event)) {
    std::lock_guard<std::mutex> lock(mutex_);
    bar_.count_bytes(*r);
  } else if (const auto* summary = std::get_if<RunSummary>(&event)) {
    run_summary(*summary);
  }
}

Answer CommandLineHost::ask(const Question& question) {
  if (std::holds_alternative<OfferRealSize>(question)) return Answer::NotOffered;
  if (const auto* request = std::get_if<EditSizes>(&question)) return sizes(*request->request) ? Answer::Yes : Answer::No;
  const auto* warning = std::get_if<ConfirmWarning>(&question);
  if (!warning) return yes_no(std::get<YesNoQuestion>(question).text) ? Answer::Yes : Answer::No;
  // The disk, what is on it and what it gets; then the warning, on its line
  // before that the disk gets a GPT when it does.
  const FormatWarning& facts = *warning->warning;
  const std::string& disk_line = options_.disk_line;
  std::string text = disk_line.empty() ? std::string() : disk_line + "\n";
  text += warning_details(facts).substr(disk_line.empty() ? 2 : 1) + "\n\n";
  if (facts.table == TableKind::Gpt) text += "The disk gets a GPT partition table.\n";
  text += facts.text;
  return yes_no(text) ? Answer::Yes : Answer::No;
}

void CommandLineHost::announce_stop_locked() {
  if (seat_ || announced_ || !cancel_.requested()) return;
  announced_ = true;
  bar_.end();
  terminal_.err << "Stopping at the next safe point ..." << std::endl;
}

// "Partition 2 FAT32 (DATA): Size must be at least 32 MB!" on the terminal; a
// batch keeps and prints the text alone, its verdict coming from the outcome.
void CommandLineHost::message(const Message& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string text = plain_lines(message.text);
  progress_.messages.push_back(text);
  if (seat_) return print_locked(text);
  announce_stop_locked();
  bar_.end();
  std::ostream& stream = message.icon == MessageIcon::Information ? terminal_.out : terminal_.err;
  if (!message.partition.empty()) stream << message.partition << ": ";
  stream << text << std::endl;
}

void CommandLineHost::status(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.status = text;
  if (seat_) {
    if (!text.empty()) print_locked(text);
    return;
  }
  announce_stop_locked();
  // The bar runs while the partitions are written, and from the run's first
  // bytes on before them: the capacity check and the table.
  if (formatting_ || (bar_.bytes_known() && progress_.started == 0 && !text.empty())) {
    if (progress_.started == 0) bar_.start_clock();
    bar_.draw(progress_);
    return;
  }
  bar_.end();
  if (!text.empty()) terminal_.err << text << std::endl;
}

void CommandLineHost::partition_started(int index, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (progress_.started == 0) bar_.start_clock();
  progress_.started = index + 1;
  progress_.count = count;
  progress_.fraction = 0;
  formatting_ = true;
}

void CommandLineHost::partition_finished(int index, int count, bool formatted) {
  std::lock_guard<std::mutex> lock(mutex_);
  formatting_ = false;
  if (!formatted || index + 1 != count) return;
  progress_.started = count + 1;  // a full bar
  if (bar_.open()) {
    bar_.fill();
    bar_.draw(progress_);
  }
  bar_.end();
}

void CommandLineHost::run_summary(const RunSummary& summary) {
  if (seat_) return;  // the batch's table sums its runs up
  std::lock_guard<std::mutex> lock(mutex_);
  bar_.end();
  terminal_.err << run_summary_text(summary) << std::endl;
}

bool CommandLineHost::yes_no(const std::string& text) {
  if (seat_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      progress_.asked = true;
    }
    return seat_->answer.wait_for_answer();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.asked = true;
  bar_.end();
  const SignalsLetThrough asking;
  return ask_yes_no(terminal_, plain_lines(text), options_.assume_yes);
}

void CommandLineHost::print_lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  printing_ = true;
}

DiskProgress CommandLineHost::progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

void CommandLineHost::ended(const RunResult& result) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.succeeded = result.outcome == JobOutcome::Formatted;
}

void CommandLineHost::print_locked(const std::string& text) {
  if (!printing_) return;
  std::lock_guard<std::mutex> lock(seat_->lines.mutex);
  for (std::size_t begin = 0; begin <= text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    seat_->lines.stream << seat_->name << ": " << text.substr(begin, end - begin) << "\n";
    begin = end + 1;
  }
  seat_->lines.stream << std::flush;
}

}  // namespace kelvorn::cli
