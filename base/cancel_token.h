// SPDX-License-Identifier: GPL-3.0-or-later
// A request to stop, handed from whoever the user asked (a Cancel button,
// Escape, the close box, Ctrl+C) to the work that stops at its next safe
// point. Any thread may ask; the work only looks.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

namespace kelvorn {

class CancelToken {
 public:
  void request() { requested_.store(true); }
  bool requested() const {
    if (requested_.load()) return true;
    if (!source_ || !source_()) return false;
    requested_.store(true);
    return true;
  }
  // For the next run.
  void reset() { requested_.store(false); }
  // Asks `source` too whenever the work looks (a signal that came); once it
  // says yes, the token holds. Set while no work looks; null for none.
  void listen_to(std::function<bool()> source) { source_ = std::move(source); }

 private:
  mutable std::atomic<bool> requested_{false};
  std::function<bool()> source_;
};

}  // namespace kelvorn
