// SPDX-License-Identifier: GPL-3.0-or-later
// A modal Windows dialog built from one of the dialog templates in res/: the
// in-memory DLGTEMPLATE of res/dialog_resource.h, its combo-box lists filled
// from the same table when the dialog starts. Every dialog carries the
// program's icon and a title ("Kelvorn" where its template has none), its edit
// boxes select all their text on Ctrl+A, and its message boxes open centred
// over it.
#pragma once

#include <windows.h>

#include <string>

#include "base/win32/wide_text.h"
#include "ui/message_request.h"

namespace kelvorn::win32 {

// Icon 128 of the program; the system's application icon where the program
// carries none (the test programs).
HICON program_icon();

// The title of the dialogs and boxes whose template has none.
inline constexpr wchar_t kProgramTitle[] = L"Kelvorn";

class DialogWindow {
 public:
  explicit DialogWindow(int template_id) : template_id_(template_id) {}
  virtual ~DialogWindow() = default;
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Runs the dialog modally; its end code (IDOK, IDCANCEL, ...).
  INT_PTR run(HWND owner);
  HWND window() const { return window_; }

 protected:
  // The dialog's start; the control it focuses (SetFocus) keeps the focus,
  // otherwise the first control that takes it gets it.
  virtual void on_init() {}
  // A WM_COMMAND from control `id`; true when handled.
  virtual bool on_command(int id, int notification) = 0;
  // Any other message; true when handled (*result is the dialog procedure's answer).
  virtual bool on_message(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) {
    (void)message, (void)wparam, (void)lparam, (void)result;
    return false;
  }

  HWND item(int id) const { return GetDlgItem(window_, id); }
  void set_item_text(int id, const std::string& text) const;
  std::string item_text(int id) const;
  void show_item(int id, bool visible) const { ShowWindow(item(id), visible ? SW_SHOW : SW_HIDE); }
  void enable_item(int id, bool enabled) const { EnableWindow(item(id), enabled); }
  int combo_selection(int id) const;
  void select_combo(int id, int index) const;
  void end(INT_PTR code) { EndDialog(window_, code); }

  // A box over this dialog, as asked for; its answer.
  BoxAnswer show_box(const BoxRequest& request) const;

 private:
  static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void fill_combo_lists() const;
  // The template's captions and buttons in the user's language.
  void show_texts_in_users_language() const;
  // Icon, title and the edit boxes' Ctrl+A; true when on_init focused a control.
  bool start();

  int template_id_;
  HWND window_ = nullptr;
};

}  // namespace kelvorn::win32
