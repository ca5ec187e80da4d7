// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that ask the program to stop (SIGINT, that is Ctrl+C, SIGTERM,
// SIGHUP), held back while work that must end at a safe point runs: they wait,
// blocked, in every thread started meanwhile, and the work asks whether one
// came. When the hold ends, a signal still waiting ends the program as usual.
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

#include "base/cancel_token.h"

namespace kelvorn::cli {

// What the terminal shows once a stop signal came, before the run reaches its safe point.
constexpr const char* kStoppingText = "Stopping at the next safe point ...";

class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // Whether one came (it stays waiting, and ends the program when the hold ends).
  bool pending() const;
  // Whether one came, taking it: it is answered by the work and ends nothing.
  bool take();

 private:
#ifndef _WIN32
  sigset_t held_{}, before_{};
#endif
};

// While a question waits for the terminal, Ctrl+C ends the program at once
// as it always did (nothing is written before the warning is answered): the
// signals are let through in the asking thread for that long.
class SignalsLetThrough {
 public:
  SignalsLetThrough();
  ~SignalsLetThrough();
  SignalsLetThrough(const SignalsLetThrough&) = delete;
  SignalsLetThrough& operator=(const SignalsLetThrough&) = delete;

 private:
#ifndef _WIN32
  sigset_t before_{};
#endif
};

// While it lives the stop signals are held (in the threads started meanwhile
// too) and `token` hears them: a signal that came asks the work that looks at
// the token to stop at its next safe point.
class StopOnSignals {
 public:
  explicit StopOnSignals(CancelToken& token) : token_(token) {
    token_.listen_to([this] { return held_.take(); });
  }
  ~StopOnSignals() { token_.listen_to(nullptr); }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  HeldSignals held_;
  CancelToken& token_;
};

}  // namespace kelvorn::cli
