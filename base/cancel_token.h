// SPDX-License-Identifier: GPL-3.0-or-later
// A request to stop, handed from whoever the user asked (a Cancel button,
// Escape, the close box, Ctrl+C) to the work that stops at its next safe
// point. Any thread may ask; the work only looks.
#pragma once

#include <atomic>

namespace kelvorn {

class CancelToken {
 public:
  void request() { requested_.store(true); }
  bool requested() const { return requested_.load(); }
  // For the next run.
  void reset() { requested_.store(false); }

 private:
  std::atomic<bool> requested_{false};
};

}  // namespace kelvorn
