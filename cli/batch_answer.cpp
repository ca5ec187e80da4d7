// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_answer.h"

namespace kelvorn::cli {

// Counts this run as asking before it sleeps, so wait_until_asked can reach its total. The mutex
// is released during the wait, and a run that asks after give returns at once.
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
  // A run that ended unasked counts too: of 3 runs, 2 asking and 1 ended suffice.
  changed_.wait(lock, [&] { return asking_ + ended_ >= runs; });
  return asking_;
}

void BatchAnswer::give(bool yes) {
  std::lock_guard<std::mutex> lock(mutex_);
  answer_ = yes;
  changed_.notify_all();
}

bool BatchAnswer::wait_until_ended(int runs, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return ended_ >= runs; });
}

}  // namespace kelvorn::cli
