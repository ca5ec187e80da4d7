// SPDX-License-Identifier: GPL-3.0-or-later
// What the runs of a batch share: the one answer to the warning and the one
// stream their plain lines go to.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>

namespace kelvorn::cli {

// The one answer to the warning for every run of a batch. Each run asks when
// its checks have passed, and waits; the batch answers once every run has
// asked or ended.
class BatchAnswer {
 public:
  // A run asks: waits for the answer.
  bool wait_for_answer();
  // A run has ended (after the answer, or before it when it was refused).
  void run_ended();
  // Waits until `runs` runs have asked or ended; the number that asked.
  int wait_until_asked(int runs);
  void give(bool yes);
  // Waits at most `timeout` for `runs` runs to end; true when they have.
  bool wait_until_ended(int runs, std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int asking_ = 0;
  int ended_ = 0;
  std::optional<bool> answer_;
};

// Where a batch's plain lines go: one stream, one line at a time.
struct BatchLines {
  std::ostream& stream;
  std::mutex mutex;
};

}  // namespace kelvorn::cli
