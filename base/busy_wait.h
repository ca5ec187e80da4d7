// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting, bounded, for a disk that another program holds for a moment: udev
// probing a disk that has just appeared or changed, a desktop service reading
// a partition. Such a hold ends within a second or two; a hold that outlasts
// the limit (another partitioning run) is a refusal.
//
// The first attempt costs nothing more than the attempt itself: the clock is
// read only once the disk has been found busy.
#pragma once

#include <chrono>
#include <functional>

namespace kelvorn {

// How long and how often to try again. The clock and the sleep are seams
// (tests run the whole limit without waiting it); null means the real ones.
struct BusyWait {
  using Clock = std::chrono::steady_clock;
  std::chrono::milliseconds limit{10000};         // no new attempt once this much has passed
  std::chrono::milliseconds notice_after{1000};   // when the caller is told that it waits
  std::chrono::milliseconds interval{50};         // between attempts
  std::function<Clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};

enum class Attempt { Done, Busy, Failed };

// Runs `attempt` until it is Done or Failed, or it was Busy once the limit had
// passed since the first attempt. `on_waiting`, when given, is called once,
// when the disk has been busy for `notice_after`. Returns the last outcome.
Attempt retry_while_busy(const std::function<Attempt()>& attempt, const BusyWait& wait,
                         const std::function<void()>& on_waiting = {});

}  // namespace kelvorn
