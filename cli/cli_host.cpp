#include "cli/cli_host.h"

#include <iostream>
#include <thread>

#include "cli/value_parsers.h"
#include "job/format_job.h"
#include "job/size_rules.h"

namespace kelvorn::cli {

namespace {

constexpr int kBarWidth = 24;

// Message texts use "\r\n" line breaks; a terminal wants "\n".
std::string plain_lines(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

std::string row_name(const SizesRequest& request, int row) {
  return partition_title(row, request.types[row], request.labels[row]);
}

std::int64_t megabytes(std::int64_t cylinders, std::uint32_t bytes_per_cylinder) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(cylinders) * bytes_per_cylinder / 1024 / 1024);
}

}  // namespace

CliHost::CliHost(Terminal& terminal, int partition_count, bool show_all, bool assume_yes, SizeChoice sizes)
    : terminal_(terminal),
      partition_count_(partition_count),
      show_all_(show_all),
      assume_yes_(assume_yes),
      sizes_(std::move(sizes)) {}

void CliHost::show_message(const std::string& text, MessageIcon icon) {
  std::lock_guard<std::mutex> lock(mutex_);
  end_bar_locked();
  std::ostream& stream = icon == MessageIcon::Information ? terminal_.out : terminal_.err;
  stream << plain_lines(text) << std::endl;
}

void CliHost::set_status(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = text;
  if (formatting_) {
    draw_bar_locked();
    return;
  }
  end_bar_locked();
  if (!text.empty()) terminal_.err << text << std::endl;
}

void CliHost::partition_started(int index, int count, PartitionType, const std::string&) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_ == 0) bar_start_ = std::chrono::steady_clock::now();
  started_ = index + 1;
  partition_count_ = count;
  step_fraction_ = 0;
  formatting_ = true;
}

void CliHost::partition_finished(int, int, bool) {
  std::lock_guard<std::mutex> lock(mutex_);
  formatting_ = false;
}

void CliHost::step_progress(std::uint64_t done, std::uint64_t total) {
  std::lock_guard<std::mutex> lock(mutex_);
  step_fraction_ = total == 0 ? 0 : static_cast<double>(done) / static_cast<double>(total);
}

// "[#########---------------] 2/4  Formatting Partition 2 ext2 (KOLU1) ...  1.2 s"
void CliHost::draw_bar_locked() {
  int done = started_ - 1;
  const double partitions = done + (started_ <= partition_count_ ? step_fraction_ : 0);
  int filled = partition_count_ > 0 ? static_cast<int>(partitions * kBarWidth / partition_count_) : 0;
  if (filled > kBarWidth) filled = kBarWidth;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - bar_start_).count();
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f s", seconds);
  std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
                     std::to_string(done) + "/" + std::to_string(partition_count_) + "  " + status_;
  if (terminal_.progress_bar) {
    terminal_.err << "\r\x1b[K" << line << "  " << elapsed << std::flush;
    bar_open_ = true;
  } else {
    terminal_.err << line << std::endl;
  }
}

void CliHost::end_bar_locked() {
  if (bar_open_) terminal_.err << std::endl;
  bar_open_ = false;
}

void CliHost::wait_for_worker(const std::atomic<std::int32_t>& worker_result) {
  auto last_draw = std::chrono::steady_clock::now();
  while (worker_result.load() == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!terminal_.progress_bar || std::chrono::steady_clock::now() - last_draw < std::chrono::milliseconds(200)) {
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (bar_open_) draw_bar_locked();  // keeps the elapsed time moving
    last_draw = std::chrono::steady_clock::now();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (bar_open_ && worker_result.load() == 1) {
    started_ = partition_count_ + 1;  // a full bar
    draw_bar_locked();
  }
  end_bar_locked();
}

bool CliHost::ask_question(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  end_bar_locked();
  terminal_.err << plain_lines(text) << " [y/N] ";
  if (assume_yes_) {
    terminal_.err << "yes (--yes)" << std::endl;
    return true;
  }
  if (!terminal_.interactive) {
    terminal_.err << "no" << std::endl << "Not confirmed: no terminal to ask on; give --yes to answer it." << std::endl;
    return false;
  }
  terminal_.err << std::flush;
  std::string answer;
  if (!std::getline(terminal_.in, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

bool CliHost::edit_sizes(SizesRequest& request) {
  std::int64_t sizes[kMaxPartitions] = {};
  std::int64_t total = 0;
  for (int row = 0; row < request.count; ++row) total += request.sizes[row];
  if (!choose_sizes(request, total, sizes) || !check_sizes(request, sizes, total)) {
    sizes_refused_ = !sizes_cancelled_;
    return false;
  }
  auto bpc = static_cast<std::uint32_t>(request.bytes_per_cylinder);
  std::lock_guard<std::mutex> lock(mutex_);
  for (int row = 0; row < request.count; ++row) {
    request.sizes[row] = static_cast<std::int32_t>(sizes[row]);
    terminal_.err << row_name(request, row) << ": " << sizes[row] << " cylinders, " << megabytes(sizes[row], bpc)
                  << " MB" << std::endl;
  }
  return true;
}

// The sizes before the checks: the command line's, typed ones, or the equal split.
// The count of given sizes was checked with the arguments: one per partition, or one less.
bool CliHost::choose_sizes(const SizesRequest& request, std::int64_t total, std::int64_t sizes[kMaxPartitions]) {
  for (int row = 0; row < request.count; ++row) sizes[row] = request.sizes[row];
  if (sizes_.unit == SizeChoice::Unit::None) {
    return terminal_.interactive && !assume_yes_ ? type_sizes(request, total, sizes) : true;
  }
  auto given = static_cast<int>(sizes_.values.size());
  auto bpc = static_cast<std::uint64_t>(static_cast<std::uint32_t>(request.bytes_per_cylinder));
  for (int row = 0; row < given; ++row) {
    std::uint64_t value = sizes_.values[row];
    if (sizes_.unit == SizeChoice::Unit::Bytes) value = bpc ? value / bpc : 0;
    sizes[row] = static_cast<std::int64_t>(std::min<std::uint64_t>(value, 0x7FFFFFFF));
  }
  return given == request.count || give_rest(request, total, sizes);
}

// Asks for every size but the last on the terminal; an empty answer keeps the shown one.
bool CliHost::type_sizes(const SizesRequest& request, std::int64_t total, std::int64_t sizes[kMaxPartitions]) {
  auto bpc = static_cast<std::uint32_t>(request.bytes_per_cylinder);
  terminal_.err << total << " Cylinders, 1 Cylinder = " << bpc / 1024 / 1024 << " MB" << std::endl;
  for (int row = 0; row + 1 < request.count; ++row) {
    for (;;) {
      terminal_.err << row_name(request, row) << " size in cylinders [" << sizes[row] << "]: " << std::flush;
      std::string line;
      if (!std::getline(terminal_.in, line)) {
        sizes_cancelled_ = true;  // the end of the input, like Cancel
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
  return give_rest(request, total, sizes);
}

// The last partition takes the rest, as the read-only last row of the sizes dialog does.
bool CliHost::give_rest(const SizesRequest& request, std::int64_t total, std::int64_t sizes[kMaxPartitions]) {
  std::int64_t rest = 0;
  const SizeMessage message = rest_for_last_row(request.count, sizes, total, &rest);
  if (message != SizeMessage::None) {
    show_message(size_message_text(message));
    return false;
  }
  sizes[request.count - 1] = rest;
  return true;
}

// The checks of the sizes dialog's OK button.
bool CliHost::check_sizes(const SizesRequest& request, std::int64_t sizes[kMaxPartitions], std::int64_t total) {
  const SizeMessage message = check_sizes_on_ok(
      request.count, static_cast<std::uint32_t>(request.bytes_per_cylinder), request.types, sizes, total);
  if (message != SizeMessage::None) {
    show_message(size_message_text(message));
    return false;
  }
  return true;
}

}  // namespace kelvorn::cli
