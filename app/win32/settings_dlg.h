// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog on Windows (template 9): its controls bound to the
// shared settings logic (ui/settings_presenter.h), which holds the dialog's
// members and decides every check and message.
#pragma once

#include <set>

#include "app/win32/dialog_window.h"
#include "ui/settings_dialog.h"
#include "ui/settings_view.h"

namespace kelvorn::win32 {

class CSettingsDlg : public DialogWindow, private SettingsView, public SettingsDialog {
 public:
  // mode 1: plan mode; 0: size mode. `owner` is the window it runs over.
  explicit CSettingsDlg(int mode, HWND owner = nullptr);
  ~CSettingsDlg() override;

  bool run_modal() override { return run(owner_) == IDOK; }

 protected:
  void on_init() override;
  bool on_command(int id, int notification) override;
  // A marked edit box's colours, and the layout picture.
  bool on_message(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) override;

 private:
  // SettingsView.
  void show_control(int id, bool visible) override { show_item(id, visible); }
  void enable_control(int id, bool enabled) override { enable_item(id, enabled); }
  void make_read_only(int id) override;
  void set_control_text(int id, const std::string& text) override;
  std::string control_text(int id) const override { return item_text(id); }
  void limit_text(int id, int characters) override;
  void select_entry(int id, int index) override { select_combo(id, index); }
  int selected_entry(int id) const override { return combo_selection(id); }
  void set_checked(int id, bool checked) override;
  bool is_checked(int id) const override;
  void mark_control(int id, bool marked) override;
  void focus_and_select(int id) override;
  std::string pick_folder(const std::string& title, const std::string& start) override;
  void show_message(const std::string& text) override { show_box({text, MessageIcon::Warning}); }
  void close_dialog(bool ok) override { end(ok ? IDOK : IDCANCEL); }
  void show_layout(const DiskPicture& picture) override;

  HWND owner_;
  bool in_killfocus_ = false;
  std::set<int> marked_;
  HBRUSH marked_brush_ = nullptr;
  bool setting_text_ = false;  // a text being set is no typing
  DiskPicture picture_;        // what the layout picture shows
};

}  // namespace kelvorn::win32
