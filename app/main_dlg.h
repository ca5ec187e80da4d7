// The main window: the disk list, "Show All", "Format", "Settings..." and the
// status line. It holds the partition plan and the show-all setting for the
// program's run, and is the window the format job works through (JobHost):
// status texts, message boxes and the wait cursor from the job's worker thread
// are carried over to the GUI thread and run there.
#pragma once

#include <QIcon>
#include <functional>
#include <string>
#include <vector>

#include "app/template_dialog.h"
#include "job/format_job.h"
#include "job/job_host.h"
#include "job/plan.h"

class QComboBox;

namespace kelvorn {

class CMainDlg : public TemplateDialog, public JobHost {
  Q_OBJECT

 public:
  // Loads the plan from `store`, which must outlive the dialog.
  explicit CMainDlg(SettingsStore& store, QWidget* parent = nullptr);
  ~CMainDlg() override;

  QIcon icon;
  FormatJobState job;      // selected_disk and worker_result of the current or last run
  QComboBox* disk_list;    // control 1000; item data = drive number
  PartitionPlan plan;

  void fill_disk_list(bool all);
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
  bool edit_sizes(SizesRequest& request) override;
  void enable_window(bool enabled) override;
  void wait_for_worker(const std::atomic<std::int32_t>& worker_result) override;

 protected:
  void OnInitDialog() override;
  void OnOK() override {}  // Enter never ends the program
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Runs `work` on the GUI thread and returns when it is done.
  void on_gui_thread(const std::function<void()>& work);

  SettingsStore& store_;
  bool show_all_ = false;
  bool job_running_ = false;
  std::vector<std::string> listed_devices_;  // per list entry: the block device it named when listed
};

}  // namespace kelvorn
