// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/busy_wait.h"

#include <thread>

namespace kelvorn {

// Repeats an attempt for as long as it reports Busy, sleeping between tries and giving the waiting
// notice at most once.
Attempt retry_while_busy(const std::function<Attempt()>& attempt, const BusyWait& wait,
                         const std::function<void()>& on_waiting) {
  Attempt outcome = attempt();
  if (outcome != Attempt::Busy) return outcome;
  auto now = [&wait] { return wait.now ? wait.now() : BusyWait::Clock::now(); };
  const BusyWait::Clock::time_point start = now();
  bool told = false;
  // Tested before the sleep, so with the defaults a check at 9,990 ms passes and one more attempt
  // follows at about 10,040 ms.
  while (now() - start < wait.limit) {
    if (!told && on_waiting && now() - start >= wait.notice_after) {
      told = true;
      on_waiting();
    }
    if (wait.sleep) {
      wait.sleep(wait.interval);
    } else {
      std::this_thread::sleep_for(wait.interval);
    }
    outcome = attempt();
    if (outcome != Attempt::Busy) return outcome;
  }
  return outcome;
}

}  // namespace kelvorn
