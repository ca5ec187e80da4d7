// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog (template 9) in Qt: its controls bound to the shared
// settings logic (ui/settings_presenter.h), which holds the dialog's members
// and decides every check and message.
#pragma once

#include <QString>

#include "app/message_box.h"
#include "app/template_dialog.h"
#include "ui/settings_dialog.h"
#include "ui/settings_view.h"

namespace kelvorn {

class CSettingsDlg : public TemplateDialog, private SettingsView, public SettingsDialog {
  Q_OBJECT

 public:
  // mode 1: plan mode; 0: size mode. Its boxes go to `boxes`.
  explicit CSettingsDlg(int mode, QWidget* parent = nullptr, MessageBoxHandler boxes = message_box);

  bool run_modal() override { return exec() == QDialog::Accepted; }

 protected:
  void OnInitDialog() override { SettingsPresenter::OnInitDialog(); }
  void OnOK() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // SettingsView.
  void show_control(int id, bool visible) override { show_item(id, visible); }
  void enable_control(int id, bool enabled) override { enable_item(id, enabled); }
  void make_read_only(int id) override;
  void set_control_text(int id, const std::string& text) override;
  std::string control_text(int id) const override { return item_text(id).toStdString(); }
  void limit_text(int id, int characters) override;
  void select_entry(int id, int index) override;
  int selected_entry(int id) const override;
  void set_checked(int id, bool checked) override;
  bool is_checked(int id) const override;
  void mark_control(int id, bool marked) override;
  void focus_and_select(int id) override;
  std::string pick_folder(const std::string& title, const std::string& start) override;
  void show_message(const std::string& text) override;
  void close_dialog(bool ok) override { ok ? accept() : reject(); }
  void show_layout(const DiskPicture& picture) override;

  int size_row(const QObject* box) const;  // -1 when `box` is no size box that settles the last row
  bool in_killfocus_ = false;
  MessageBoxHandler boxes_;
};

}  // namespace kelvorn
