// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message boxes and wait cursor. Every box is modal with only an
// OK button, or, for questions, Yes and No. A dialog shows its boxes through
// the handler it was made with: the real box unless a test passes one of its
// own, so that nothing waits for a click.
#pragma once

#include <functional>
#include <string>

#include "job/run_events.h"
#include "ui/message_request.h"

class QWidget;

namespace kelvorn {

// Shows a box over `parent` and returns the answer.
using MessageBoxHandler = std::function<BoxAnswer(QWidget* parent, const BoxRequest& request)>;

// The real box: shown modally over `parent` (GUI thread only).
BoxAnswer message_box(QWidget* parent, const BoxRequest& request);

// The wait cursor over the whole program (nests).
void begin_wait_cursor();
void end_wait_cursor();

class WaitCursor {
 public:
  WaitCursor() { begin_wait_cursor(); }
  ~WaitCursor() { end_wait_cursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kelvorn
