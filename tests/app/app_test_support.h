// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for driving the real dialogs headless: one QApplication on the
// offscreen platform for the whole test program, a message-box recorder that
// answers instead of the user, and a way to act on a modal dialog while the
// code that opened it waits in exec().
#pragma once

#include <QApplication>
#include <QString>
#include <ostream>
#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/message_box.h"
#include "app/template_dialog.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kelvorn::test {

// Records every box of the dialogs it is handed to (handler()) and answers
// it: from `answers` while any are left, then with `default_answer` (OK boxes
// are always answered OK; an OK box with a button of its own takes the next
// answer, or OK).
class BoxRecorder {
 public:
  struct Box {
    BoxRequest request;
    bool on_gui_thread;
  };

  // What a dialog shows its boxes through; the recorder must outlive the dialog.
  MessageBoxHandler handler();

  BoxAnswer default_answer = BoxAnswer::Yes;
  std::deque<BoxAnswer> answers;

  std::vector<Box> boxes() const;
  std::vector<std::string> texts() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  BoxAnswer answer(const BoxRequest& request);

  std::vector<Box> boxes_;
};

// Shows the window and makes it the active one, so that focus moves as for a user.
void show_active(QWidget& window);

// Moves the focus to an edit box, replaces its text by typing, then leaves it with Tab.
void type_and_tab(QWidget* edit, const QString& text);

// Runs `open` (which opens a modal dialog of type T and waits in its exec()) and
// calls `act` on that dialog once it is up; `act` must end it. A dialog still
// open after 30 s is cancelled and the test fails.
template <class T>
void with_modal(const std::function<void(T&)>& act, const std::function<void()>& open) {
  bool seen = false;
  QElapsedTimer clock;
  clock.start();
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!seen) {
      if (T* dialog = qobject_cast<T*>(modal); dialog && dialog->isVisible()) {
        seen = true;
        act(*dialog);
      }
    }
    if (clock.elapsed() > 30000 && modal) {
      ADD_FAILURE() << "a modal dialog stayed open";
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    }
  });
  timer.start();
  open();
  timer.stop();
  EXPECT_TRUE(seen) << "the expected dialog never opened";
}

}  // namespace kelvorn::test
