// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the disk list, "Show All", "Format", "Settings..." and the
// status line. It holds the partition plan and the show-all setting for the
// program's run, and is the window the format job works through (JobHost):
// status texts, message boxes and the wait cursor from the job's worker thread
// are carried over to the GUI thread and run there.
#pragma once

#include <QIcon>
#include <QPoint>
#include <functional>
#include <string>
#include <vector>

#include "app/template_dialog.h"
#include "job/disk_list.h"
#include "job/format_job.h"
#include "job/job_host.h"
#include "job/plan.h"

class QComboBox;
class QLabel;
class QProgressBar;

namespace kelvorn {

class DiskListProvider;

class CMainDlg : public TemplateDialog, public JobHost {
  Q_OBJECT

 public:
  // Loads the plan from `store`, which must outlive the dialog. The disks come
  // from `disks` (which must outlive the dialog), or when null from the system.
  explicit CMainDlg(SettingsStore& store, QWidget* parent = nullptr, DiskListProvider* disks = nullptr);
  ~CMainDlg() override;

  QIcon icon;
  FormatJobState job;      // selected_disk and worker_result of the current or last run
  QComboBox* disk_list;    // control 1000; item data = drive number
  QProgressBar* progress;  // under the status line: the run's partitions and the long step within each
  PartitionPlan plan;

  void fill_disk_list(bool all);
  // Lists the disks again after the system's disks changed, keeping the
  // selection on the same disk, or clearing it when that disk is gone. Waits
  // while a run is going on.
  void refresh_disk_list();
  // The window menu's commands; IDM_ABOUTBOX opens the About box.
  void OnSysCommand(int id);
  void OnShowAll();
  void OnSettings();
  void OnFormat();

  bool job_running() const { return job_running_; }
  // "Exit", Escape and the close box.
  void reject() override;

  // JobHost.
  void begin_wait_cursor() override;
  void end_wait_cursor() override;
  void show_message(const std::string& text, MessageIcon box_icon) override;
  // True once the user agreed to list every disk; lets the job take disks that are not removable.
  bool show_all() const { return show_all_; }
  bool fixed_disks_allowed() const override { return show_all_; }
  void set_status(const std::string& text) override;
  bool ask_question(const std::string& text) override;
  bool confirm_format(const std::string& warning, bool removable) override;
  bool edit_sizes(SizesRequest& request) override;
  void enable_window(bool enabled) override;
  void wait_for_worker(const std::atomic<std::int32_t>& worker_result) override;
  void run_off_window(const std::function<void()>& step) override;
  void partition_started(int index, int count, PartitionType type, const std::string& label) override;
  void partition_finished(int index, int count, bool formatted) override;
  void step_progress(std::uint64_t done, std::uint64_t total) override;

 protected:
  void OnInitDialog() override;
  void OnOK() override {}  // Enter never ends the program
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Runs `work` on the GUI thread and returns when it is done.
  void on_gui_thread(const std::function<void()>& work);
  void open_context_menu(const QPoint& global_pos);
  void fill_from(const std::vector<DiskListEntry>& disks, bool all);
  // The bar at partition `index` of `count`, `fraction` of it done (GUI thread).
  void show_progress(int index, int count, double fraction);
  // True when `entry` still names a disk; otherwise says so and lists the disks again.
  bool still_there(const DiskListEntry& entry);

  SettingsStore& store_;
  bool show_all_ = false;
  bool job_running_ = false;
  DiskListProvider* disks_;
  QLabel* identity_;                   // the selected disk's identity, under the list
  std::vector<DiskListEntry> listed_;  // the list's entries as listed
  DiskListEntry run_disk_;             // the entry the current or last run was started on
  bool refresh_pending_ = false;       // disks changed during a run
  // Progress of the current run: the partition being formatted, and (worker
  // side) the last step figure sent, so that the window is not flooded.
  int progress_index_ = 0;
  int progress_count_ = 0;
  std::atomic<int> sent_permille_{-1};
};

}  // namespace kelvorn
