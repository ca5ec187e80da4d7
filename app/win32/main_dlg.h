// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog on Windows (template 102): the disk list, "Show All",
// "Settings...", "Format" and the status line, with "About Kelvorn..." in the
// system menu. It is the window the format job works through: the worker's
// status texts are posted to the dialog's thread, which serves its messages
// while the worker runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/win32/dialog_window.h"
#include "job/format_job.h"
#include "job/job_host.h"
#include "job/plan.h"

namespace kelvorn::win32 {

class CMainDlg : public DialogWindow, public JobHost {
 public:
  explicit CMainDlg(SettingsStore& store);

  PartitionPlan plan;

  // JobHost
  void begin_wait_cursor() override;
  void end_wait_cursor() override;
  void show_message(const std::string& text, MessageIcon icon) override;
  // True once the user agreed to list every disk; lets the job take disks that are not removable.
  bool fixed_disks_allowed() const override { return show_all_; }
  void set_status(const std::string& text) override;
  bool ask_question(const std::string& text) override;
  bool edit_sizes(SizesRequest& request) override;
  void enable_window(bool enabled) override;
  void wait_for_worker(const std::atomic<std::int32_t>& worker_result) override;

 protected:
  void on_init() override;
  bool on_command(int id, int notification) override;
  bool on_message(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR* result) override;

 private:
  void fill_disk_list(bool all);
  void OnShowAll();
  void OnSettings();
  void OnFormat();
  bool on_dialog_thread() const { return GetCurrentThreadId() == dialog_thread_; }

  SettingsStore& store_;
  FormatJobState job;
  bool show_all_ = false;
  bool job_running_ = false;
  int wait_depth_ = 0;
  DWORD dialog_thread_ = 0;
  std::vector<std::string> listed_devices_;
};

// The About box (template 100).
void show_about_box(HWND owner);

}  // namespace kelvorn::win32
