// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog on Windows (template 102): the disk list, "Show All",
// "Settings...", "Format" and the status line, with "About Kelvorn..." in the
// system menu, bound to the shared main-window logic (ui/main_presenter.h),
// which holds the plan and the show-all setting and is the host the format job
// works through. Here live only what a Win32 window shows: the controls, the
// progress bar, the wait cursor, the list following the system's device
// changes, and the carrying of the worker's calls over to the dialog's thread.
#pragma once

#include <vector>

#include "app/win32/dialog_window.h"
#include "ui/main_presenter.h"
#include "ui/main_view.h"

namespace kelvorn::win32 {

// The controls the dialog adds to its template: the progress bar under the
// status line, and the selected disk's identity under the list.
constexpr int kProgressBarId = 1090;
constexpr int kIdentityId = 1091;

class CMainDlg : public DialogWindow, private MainView, public MainPresenter {
 public:
  // Loads the plan from `store`. The runs open their disks from `disks`; the
  // list comes from `listed`, or when null from `disks`. The store and the
  // list must outlive the dialog.
  CMainDlg(SettingsStore& store, const DiskSource& disks, DiskListSource* listed = nullptr);
  ~CMainDlg() override;

 protected:
  void on_init() override;
  bool on_command(int id, int notification) override;
  bool on_message(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) override;

 private:
  void add_controls();

  // MainView.
  void show_disks(const std::vector<DiskListEntry>& entries, int selected) override;
  int selected_disk_index() const override;
  void set_status_text(const std::string& text) override;
  void set_list_caption(const std::string& text) override;
  void set_show_all_text(const std::string& text) override;
  void enable_format(bool enabled) override;
  BoxAnswer show_box(const BoxRequest& request) override { return DialogWindow::show_box(request); }
  std::unique_ptr<SettingsDialog> make_settings_dialog(int mode) override;
  // Disabled: every control but those kept during a run, each as it shows.
  void set_window_enabled(bool enabled) override;
  void show_wait_cursor(bool shown) override;
  void show_progress(int permille, int index, int count) override;
  // Emptied and hidden.
  void hide_progress() override;
  // The status line's second line.
  void set_progress_figures(const std::string& text) override;
  // "Exit" reads "Cancel" during a run.
  void show_run_controls(bool running) override;
  void show_status();
  void run_on_window_thread(std::function<void()> work, bool wait) override;
  void serve_events_while(const std::function<bool()>& busy) override;

  void show_identity();
  std::string status_, figures_;  // the status line's two lines
  // The bar draws its window text over itself.
  static void show_text_over(HWND bar);
  // The context menu at screen point `at` (-1: from the keyboard): About, and
  // over the disk list the list's own command.
  void open_context_menu(LPARAM at, bool over_list);

  DWORD dialog_thread_ = 0;
  HHOOK keys_ = nullptr;       // sees F5 in the dialog's own message loop
  bool waiting_ = false;       // the wait cursor is shown
  HWND list_caption_ = nullptr;  // "Select USB Stick:"
  bool format_allowed_ = false;  // the list has an entry
  std::vector<HWND> disabled_for_run_;  // the controls a run disabled, to enable again
};

// The About box (template 100).
void show_about_box(HWND owner);

}  // namespace kelvorn::win32
