// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_host.h"

#include "cli/terminal.h"

namespace kelvorn::cli {

// asking_ is never lowered, so a run that asked and later ended counts in both totals.
// wait_until_asked is therefore meant for the time before give.
bool BatchAnswer::wait_for_answer() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++asking_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return answer_.has_value(); });
  return *answer_;
}

void BatchAnswer::run_ended() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++ended_;
  changed_.notify_all();
}

int BatchAnswer::wait_until_asked(int runs) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return asking_ + ended_ >= runs; });
  return asking_;
}

void BatchAnswer::give(bool yes) {
  std::lock_guard<std::mutex> lock(mutex_);
  answer_ = yes;
  // Several runs may sleep on the one condition variable, so all must be woken.
  changed_.notify_all();
}

bool BatchAnswer::wait_until_ended(int runs, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return ended_ >= runs; });
}

BatchDiskHost::BatchDiskHost(BatchAnswer& answer, BatchLines& lines, std::string name, bool show_all,
                             const SizeChoice& sizes)
    : CommandLineHost(show_all), answer_(answer), lines_(lines), name_(std::move(name)), sizes_(sizes) {}

// The text is kept even while printing is off, because the report later takes a disk's result from
// these messages.
void BatchDiskHost::message(const Message& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text = plain_lines(message.text);
  progress_.messages.push_back(text);
  print_locked(text);
}

void BatchDiskHost::status(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.status = text;
  if (!text.empty()) print_locked(text);
}

bool BatchDiskHost::yes_no(const std::string&) {
  {
    // The lock ends with this block: holding it through the wait would block progress() until the
    // answer came. The flag is set before the run is counted as asking, so a warning built after
    // wait_until_asked includes this disk.
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.asked = true;
  }
  return answer_.wait_for_answer();
}

// The sizes are never asked in a batch: those of the command line, or the
// equal split, checked as the sizes dialog's OK button does.
bool BatchDiskHost::sizes(SizesRequest& request) {
  std::int64_t sizes[kMaxPartitions] = {};
  const SizeMessage message = settle_given_sizes(sizes_, request, sizes);
  if (message != SizeMessage::None) {
    show_message(size_message_with_detail(message, request, sizes));
    return false;
  }
  // Reached only once the sizes were accepted, so a refusal leaves before this narrowing to 32
  // bits.
  for (int row = 0; row < request.count; ++row) request.sizes[row] = static_cast<std::int32_t>(sizes[row]);
  take_given_bytes(sizes_, request);
  return true;
}

void BatchDiskHost::ended(const RunResult& result) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.succeeded = result.outcome == JobOutcome::Formatted;
}

void BatchDiskHost::partition_started(int index, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted from 1, since 0 means that no partition has begun yet.
  progress_.started = index + 1;
  progress_.count = count;
  progress_.fraction = 0;
}

void BatchDiskHost::partition_finished(int index, int count, bool formatted) {
  std::lock_guard<std::mutex> lock(mutex_);
  // For the last of 4 partitions, index 3 gives started = 5, one past the count.
  if (formatted && index + 1 == count) progress_.started = count + 1;  // a full bar
}

void BatchDiskHost::step_progress(std::uint64_t done, std::uint64_t total) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A step with total 0 stays at 0 instead of dividing by zero.
  progress_.fraction = total == 0 ? 0 : static_cast<double>(done) / static_cast<double>(total);
}

void BatchDiskHost::print_lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  printing_ = true;
}

DiskProgress BatchDiskHost::progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

// The caller holds mutex_, and the shared stream's mutex is taken second; keep that order. It is
// held for the whole text, so lines of other disks cannot come between those of one message.
void BatchDiskHost::print_locked(const std::string& text) {
  if (!printing_) return;
  std::lock_guard<std::mutex> lock(lines_.mutex);
  // The <= lets an empty text still print one line with the bare name; "a\nb" prints two lines,
  // each with the name.
  for (std::size_t begin = 0; begin <= text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    lines_.stream << name_ << ": " << text.substr(begin, end - begin) << "\n";
    begin = end + 1;
  }
  lines_.stream << std::flush;
}

}  // namespace kelvorn::cli
