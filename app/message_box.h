// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message boxes and wait cursor. Every box is modal with only an
// OK button, or, for questions, Yes and No. Tests replace the box with a
// handler of their own so that nothing waits for a click.
#pragma once

#include <functional>
#include <string>

#include "job/format_host.h"
#include "ui/message_request.h"

class QWidget;

namespace kelvorn {

using MessageBoxHandler = std::function<BoxAnswer(QWidget* parent, const BoxRequest& request)>;

// Shows the box modally over `parent` (GUI thread only).
BoxAnswer message_box(QWidget* parent, const BoxRequest& request);

// The handler installed by a test; an empty one restores the real box.
void set_message_box_handler(MessageBoxHandler handler);

class ScopedMessageBoxHandler {
 public:
  explicit ScopedMessageBoxHandler(MessageBoxHandler h) { set_message_box_handler(std::move(h)); }
  ~ScopedMessageBoxHandler() { set_message_box_handler(nullptr); }
  ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
  ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;
};

// Shorthands: a box with OK only; a question with the question icon.
void show_ok_box(QWidget* parent, const std::string& text, MessageIcon icon = MessageIcon::None);
bool ask_yes_no(QWidget* parent, const std::string& text);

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
