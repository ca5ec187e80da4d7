// SPDX-License-Identifier: GPL-3.0-or-later
// The main window in Qt: the disk list, "Show All", "Format", "Settings..."
// and the status line, bound to the shared main-window logic
// (ui/main_presenter.h), which holds the plan and the show-all setting and is
// the host the format job works through. Here live only what a Qt window
// shows: the controls, the progress bar, the context menu with the About box,
// and the carrying of the worker's calls over to the GUI thread.
#pragma once

#include <vector>

#include <QIcon>
#include <QPoint>

#include "app/message_box.h"
#include "app/template_dialog.h"
#include "ui/main_presenter.h"
#include "ui/main_view.h"

class QComboBox;
class QLabel;
class QProgressBar;

namespace kelvorn {

class DiskListProvider;

class CMainDlg : public TemplateDialog, private MainView, public MainPresenter {
  Q_OBJECT

 public:
  // Loads the plan from `store`, which must outlive the dialog. The runs open
  // their disks from `disks`; the list comes from `listed` (which must outlive
  // the dialog), or when null from `disks`, watched for the system's changes.
  // Its boxes, and those of the settings dialogs it opens, go to `boxes`.
  CMainDlg(SettingsStore& store, const DiskSource& disks, QWidget* parent = nullptr, DiskListProvider* listed = nullptr,
           MessageBoxHandler boxes = message_box);
  ~CMainDlg() override;

  QIcon icon;
  QComboBox* disk_list;    // control 1000; item data = drive number
  QProgressBar* progress;  // under the status line: the run's partitions and the long step within each

  // The window menu's commands; IDM_ABOUTBOX opens the About box.
  void OnSysCommand(int id);
  // "Exit", Escape and the close box; during a run ("Cancel") they ask the
  // run to stop at its next safe point.
  void reject() override;

 protected:
  void OnInitDialog() override;
  void OnOK() override {}  // Enter never ends the program
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void open_context_menu(const QPoint& global_pos);
  // The line under the list: the selected disk's identity, or what to do when there is none.
  void show_identity();

  // MainView.
  void show_disks(const std::vector<DiskListEntry>& entries, int selected) override;
  int selected_disk_index() const override;
  void set_status_text(const std::string& text) override;
  void set_list_caption(const std::string& text) override;
  void set_show_all_text(const std::string& text) override;
  void enable_format(bool enabled) override;
  BoxAnswer show_box(const BoxRequest& request) override;
  std::unique_ptr<SettingsDialog> make_settings_dialog(int mode) override;
  // Disabled: every control but the lines that tell of the run and "Cancel".
  void set_window_enabled(bool enabled) override;
  void set_progress_figures(const std::string& text) override;
  void show_run_controls(bool running) override;
  void show_status();
  void show_wait_cursor(bool shown) override;
  void show_progress(int permille, int index, int count) override;
  void hide_progress() override;
  void run_on_window_thread(std::function<void()> work, bool wait) override;
  void serve_events_while(const std::function<bool()>& busy) override;

  QLabel* identity_;      // the selected disk's identity, under the list
  std::string status_, figures_;            // the status line's two lines
  std::vector<QWidget*> disabled_for_run_;  // the controls a run disabled, to enable again
  bool format_allowed_ = true;              // the list has a disk to format
  QLabel* list_caption_;  // "Select USB Stick:"
  MessageBoxHandler boxes_;
};

}  // namespace kelvorn
