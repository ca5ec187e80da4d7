// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C and Ctrl+Break of the console, held back while work that must end at
// a safe point runs, as the stop signals are on POSIX systems: the console's
// handler notes that one came and the work asks for it. When the last hold
// ends with one still waiting, and at once while a question of a hold waits
// (nothing is written before it is answered), the program ends as a stopped
// run does (exit status 130). Outside every hold the console's usual handling
// ends it. Closing the console window, logging off and shutting down are left
// to the system: it ends the program after them whatever a handler answers.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "cli/cli.h"
#include "cli/held_signals.h"

namespace kelvorn::cli {
namespace {

// What the console's handler goes by. The console calls the handler with the
// event alone, on a thread of its own, so this is the process's one state.
struct ConsoleStops {
  std::atomic<int> holds{0};
  std::atomic<int> let_through{0};
  std::atomic<bool> came{false};
};

ConsoleStops& console_stops() {
  static ConsoleStops stops;  // the console's handler takes no argument of ours
  return stops;
}

[[noreturn]] void end_stopped() {
  std::fflush(nullptr);
  ExitProcess(kExitStopped);
}

BOOL WINAPI on_console_event(DWORD event) {
  ConsoleStops& stops = console_stops();
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (stops.holds.load() == 0) return FALSE;  // the console's usual handling
  if (stops.let_through.load() > 0) end_stopped();
  stops.came = true;
  return TRUE;
}

}  // namespace

HeldSignals::HeldSignals() {
  if (console_stops().holds++ == 0) SetConsoleCtrlHandler(on_console_event, TRUE);
}

HeldSignals::~HeldSignals() {
  ConsoleStops& stops = console_stops();
  if (--stops.holds != 0) return;
  SetConsoleCtrlHandler(on_console_event, FALSE);
  if (stops.came.exchange(false)) end_stopped();
}

bool HeldSignals::pending() const { return console_stops().came.load(); }

bool HeldSignals::take() { return console_stops().came.exchange(false); }

SignalsLetThrough::SignalsLetThrough() { ++console_stops().let_through; }

SignalsLetThrough::~SignalsLetThrough() { --console_stops().let_through; }

}  // namespace kelvorn::cli
