// SPDX-License-Identifier: GPL-3.0-or-later
// How a run of its own goes on the terminal: the job on a thread of its own
// with the stop signals held, and the sizes it asks for.
#include <condition_variable>
#include <ostream>
#include <system_error>
#include <thread>

#include "base/size_text.h"
#include "cli/command_line_host.h"
#include "cli/held_signals.h"
#include "cli/typed_sizes.h"
#include "table/gpt_layout.h"
#include "ui/size_texts.h"

namespace kelvorn::cli {

void CommandLineHost::run(const std::function<void()>& step) {
  // The job runs on a thread of its own and says when it has ended; meanwhile
  // the bar's elapsed time keeps moving, and a stop signal asks the run to
  // stop at its next safe point: the run then says what state the disk is in.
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
    if (bar_.open()) bar_.draw(progress_);
  }
  ended_lock.unlock();
  helper.join();
}

// A batch never asks the sizes: those of the command line, or the equal
// split, checked as the sizes dialog's OK button does. Alone the settled sizes
// are shown; typed ones are in whole MB where the table offers them so, and
// go to the run in bytes, as the desktops' dialog gives them.
bool CommandLineHost::sizes(SizesRequest& request) {
  std::int64_t sizes[kMaxPartitions] = {};
  const bool typing = types_sizes();
  const SizesRequest view = typing ? typing_view(request) : request;
  const bool mebibytes = typing && view.in_mebibytes;
  const SizeMessage message = typing ? typed_sizes(view, sizes) : settle_given_sizes(options_.sizes, request, sizes);
  if (message != SizeMessage::None) show_message(size_message_with_detail(message, view, sizes, mebibytes));
  if (message != SizeMessage::None || sizes_cancelled_) {
    sizes_refused_ = !sizes_cancelled_;
    return false;
  }
  auto bpc = static_cast<std::uint32_t>(request.bytes_per_cylinder);
  std::lock_guard<std::mutex> lock(mutex_);
  take_given_bytes(options_.sizes, request);
  for (int row = 0; row < request.count; ++row) {
    if (mebibytes) {
      request.bytes[row] = static_cast<std::uint64_t>(sizes[row]) * kMebibyte;
      terminal_.err << row_name(request, row) << ": " << amount_text(sizes[row], SizeUnit{kMebibyte, true}) << std::endl;
      continue;
    }
    request.sizes[row] = static_cast<std::int32_t>(sizes[row]);
    if (seat_) continue;
    terminal_.err << row_name(request, row) << ": " << sizes[row] << " cylinders, "
                  << size_text(static_cast<std::uint64_t>(sizes[row]) * bpc) << std::endl;
  }
  return true;
}

// Sizes are typed when none were given, the terminal can be asked, --yes was
// not given and the run is not one of a batch. (The count of given sizes was
// checked with the arguments: one per partition, or one less.)
bool CommandLineHost::types_sizes() const {
  return !seat_ && options_.sizes.unit == SizeChoice::Unit::None && terminal_.interactive && !options_.assume_yes;
}

// The typed sizes in the steps of `view`, the last taking the rest, checked.
SizeMessage CommandLineHost::typed_sizes(const SizesRequest& view, std::int64_t sizes[kMaxPartitions]) {
  for (int row = 0; row < view.count; ++row) sizes[row] = view.sizes[row];
  if (!type_sizes(terminal_, view, sizes)) {
    sizes_cancelled_ = true;
    return SizeMessage::None;
  }
  return complete_sizes(view, view.count - 1, sizes);
}

}  // namespace kelvorn::cli
