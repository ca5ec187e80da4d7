// SPDX-License-Identifier: GPL-3.0-or-later
// What the settings dialog's logic needs of a window: its controls, addressed
// by their template ids (res/resource.h), a message box and the end of the
// dialog. The Qt and the Win32 settings dialogs implement it; tests fake it.
#pragma once

#include <string>

#include "ui/layout_picture.h"

namespace kelvorn {

class SettingsView {
 public:
  virtual ~SettingsView() = default;
  virtual void show_control(int id, bool visible) = 0;
  virtual void enable_control(int id, bool enabled) = 0;
  virtual void make_read_only(int id) = 0;
  // Texts are UTF-8.
  virtual void set_control_text(int id, const std::string& text) = 0;
  virtual std::string control_text(int id) const = 0;
  // The most characters an edit box takes.
  virtual void limit_text(int id, int characters) = 0;
  // The entry of a drop-down list; -1: none.
  virtual void select_entry(int id, int index) = 0;
  virtual int selected_entry(int id) const = 0;
  virtual void set_checked(int id, bool checked) = 0;
  virtual bool is_checked(int id) const = 0;
  // Marks an edit box as holding what cannot be taken (or clears the mark).
  virtual void mark_control(int id, bool marked) = 0;
  // Puts the focus on an edit box and selects its text.
  virtual void focus_and_select(int id) = 0;
  // A folder picker over the dialog titled `title`, opening at `start`; the
  // chosen folder's path (UTF-8), empty when the user chose none (the row
  // then keeps its folder).
  virtual std::string pick_folder(const std::string& title, const std::string& start) = 0;
  // A modal box with only an OK button.
  virtual void show_message(const std::string& text) = 0;
  // Ends the dialog with OK (true) or Cancel.
  virtual void close_dialog(bool ok) = 0;
  // The bar of the layout above the rows shows `picture`.
  virtual void show_layout(const DiskPicture& picture) { (void)picture; }
};

}  // namespace kelvorn
