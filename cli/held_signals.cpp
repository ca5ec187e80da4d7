// SPDX-License-Identifier: GPL-3.0-or-later
// The signals held on POSIX systems; Windows holds the console's Ctrl+C
// instead (win32/held_signals.cpp).
#include "cli/held_signals.h"

#include <pthread.h>
#include <time.h>

namespace kelvorn::cli {

namespace {

// Holds the stop signals by blocking them in the calling thread's mask, which threads started
// later inherit, and puts the earlier mask back at the end. The holder must therefore be made
// before the worker threads.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

HeldSignals::HeldSignals() {
  sigemptyset(&held_);
  for (int signal : kStopSignals) sigaddset(&held_, signal);
  pthread_sigmask(SIG_BLOCK, &held_, &before_);
}

HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

bool HeldSignals::pending() const {
  sigset_t now;
  if (sigpending(&now) != 0) return false;
  for (int signal : kStopSignals) {
    // A signal the caller had already blocked is not reported as a stop request.
    if (sigismember(&now, signal) == 1 && sigismember(&before_, signal) != 1) return true;
  }
  return false;
}

bool HeldSignals::take() {
  if (!pending()) return false;
  sigset_t waiting = held_;
  for (int signal : kStopSignals) {
    if (sigismember(&before_, signal) == 1) sigdelset(&waiting, signal);  // held before us: not ours to take
  }
  // A zero timeout only polls; the loop repeats because several different signals may be waiting.
  const timespec now{0, 0};
  bool taken = false;
  while (sigtimedwait(&waiting, nullptr, &now) > 0) taken = true;
  return taken;
}

SignalsLetThrough::SignalsLetThrough() {
  sigset_t stop;
  sigemptyset(&stop);
  for (int signal : kStopSignals) sigaddset(&stop, signal);
  pthread_sigmask(SIG_UNBLOCK, &stop, &before_);
}

SignalsLetThrough::~SignalsLetThrough() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace kelvorn::cli
