// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's logic, shared by the Qt and the Win32 main dialogs: the
// disk list (each entry pinned to the disk it named when listed), "Show All",
// "Settings..." with the plan and its store, and "Format": the disk still
// there, the sizes, the warning (another one for a disk that is not
// removable), the run on a worker with the status line and the progress bar,
// and the outcome. It is the host the format job works through; calls from the
// job's worker are carried over to the window's thread.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "job/capacity_setting.h"
#include "job/disk_list.h"
#include "job/format_job.h"
#include "job/job_host.h"
#include "job/run_events.h"
#include "disk/plan.h"
#include "ui/disk_list_source.h"
#include "ui/main_view.h"

namespace kelvorn {

// The list's caption before and after "Show All".
inline constexpr const char* kRemovableCaption = "Select USB Stick:";
inline constexpr const char* kAllDisksCaption = "Select Disk:";
// The disk list's context menu entries: the capacity check, and reading the
// list anew (also F5), for a system that does not say when disks come and go.
inline constexpr const char* kCheckCapacityEntry = "Check capacity...";
inline constexpr const char* kRefreshEntry = "Refresh";
// The "Show All" button's texts: it lists every disk, and then brings the removable-only list back.
inline constexpr const char* kShowAllText = "&Show All";
inline constexpr const char* kRemovableOnlyText = "&Removable Only";
// What the line under an empty list says: before "Show All", that it lists
// more; after it, that no disk at all was found.
inline constexpr const char* kNoStickText = "No USB stick found: plug one in, or Show All to list every disk";
inline constexpr const char* kNoDiskText = "No disk found";

class MainPresenter : public JobHost {
 public:
  // Loads the plan from `store`. The runs open their disks from `disks`; the
  // list comes from `listed`, or when null from `disks`. The view, the store
  // and the list must outlive the presenter; the view is not used before
  // fill_disk_list.
  MainPresenter(MainView& view, SettingsStore& store, const DiskSource& disks, DiskListSource* listed = nullptr);

  RunResult job;  // how the current or last run ended
  PartitionPlan plan;

  void fill_disk_list(bool all);
  // Without a way to the disks (not root, no disk service), the line under an
  // empty list says how to get one instead of asking for a stick.
  void set_no_disk_access(bool none) { no_disk_access_ = none; }
  // Lists the disks again after the system's disks changed, keeping the
  // selection on the same disk, or clearing it when that disk is gone. Waits
  // while a run is going on.
  void refresh_disk_list();
  void OnShowAll();
  void OnSettings();
  void OnFormat();
  // The disk list's "Check capacity...": the selected disk's capacity check
  // without formatting, off the window's thread; the verdict in a message.
  void OnCheckCapacity();

  // True once the user agreed to list every disk; lets the job take disks that are not removable.
  bool show_all() const { return show_all_; }
  bool job_running() const { return job_running_; }
  // The line under the list: what names entry `index` in full ("SanDisk
  // Ultra, /dev/sdb"; empty for none), or for an empty list what to do.
  std::string identity_text(int index) const;
  DiskListSource& disk_list_source() { return disk_list_; }
  // The clock and UUID source the runs stamp into the disks (main() reads
  // them from the environment); the system's until set.
  void use_seams(const Seams& seams) { seams_ = seams; }

  // JobHost: the run's events shown in the window (a step the user waits for
  // as the wait cursor), its questions in boxes and the sizes dialog, from
  // whichever thread the run is on.
  void tell(const RunEvent& event) override;
  Answer ask(const Question& question) override;
  bool fixed_disks_allowed() const override { return show_all_; }
  // The stored setting (on unless turned off in the settings store).
  CapacityCheck capacity_check() const override {
    return load_capacity_check(store_) ? CapacityCheck::Refuse : CapacityCheck::Off;
  }

  // Runs `step` (a run, or a part of one that may block on the system: a
  // service that asks for a password, a wait for a disk another program
  // holds, the table, the partitions, udev's work after the run) on a thread
  // of its own and returns when it has ended. The window goes on serving its
  // events (repaints, the status line, the run's boxes and questions) and
  // takes no input meanwhile but in the boxes and dialogs the run opens.
  void run_off_window(const std::function<void()>& step);

 private:
  void fill_from(const std::vector<DiskListEntry>& disks, bool all);
  // The entry selected in the window, if any.
  std::optional<DiskListEntry> selected_entry() const;
  // Lists `now` without a selection, the line under the list naming `entry` as gone.
  void lost(const DiskListEntry& entry, const std::vector<DiskListEntry>& now);
  void show_listed(int chosen);
  // True when `entry` still names a disk; otherwise says so and lists the disks again.
  bool still_there(const DiskListEntry& entry);
  // Runs `run` on the selected disk (as listed), or on none when nothing is
  // selected, while the window counts as busy.
  void on_selected_disk(const std::function<void(const std::optional<DiskTarget>&)>& run);
  // A box, and the sizes dialog, over the window (any thread); the window
  // takes input while it is open.
  BoxAnswer box(const BoxRequest& request);
  bool sizes_dialog(SizesRequest& request);
  // The wait cursor shown while a step the user waits for runs (window thread).
  void show_working(bool begun);
  // The bar at partition `index` of `count`, `fraction` of it done (window thread).
  void show_progress(int index, int count, double fraction);

  MainView& view_;
  SettingsStore& store_;
  DiskSource disks_;
  SourceDiskList own_list_;
  DiskListSource& disk_list_;
  Seams seams_;
  bool show_all_ = false;
  bool no_disk_access_ = false;
  bool job_running_ = false;
  bool refresh_pending_ = false;       // disks changed during a run
  int wait_depth_ = 0;                 // the wait cursor's nesting (window thread)
  bool window_disabled_ = false;       // while a run works off the window's thread (window thread)
  std::vector<DiskListEntry> listed_;  // the list's entries as listed
  std::optional<DiskListEntry> gone_;  // the selected disk that went away, until the list is made anew
  DiskListEntry run_disk_;             // the entry the current or last run was started on
  // The sizes last entered in the sizes dialog and the disk and request they
  // were for: a run that stopped after them (the warning answered No, a
  // refusal) opens the dialog with them again on the same disk.
  struct EnteredSizes {
    DiskListEntry disk;
    SizesRequest request;  // as asked, with the entered sizes
  };
  std::optional<EnteredSizes> entered_sizes_;
  // The entered sizes put into `request` where they were for this disk and
  // this request (the same rows, unit and total).
  void offer_entered_sizes(SizesRequest& request) const;
  // Progress of the current run: the partition being formatted (window
  // thread), and the last step figure sent (worker), so that the window is not flooded.
  int progress_index_ = 0;
  int progress_count_ = 0;
  std::atomic<int> sent_permille_{-1};
};

}  // namespace kelvorn
