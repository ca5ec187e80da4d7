// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: the disk list, "Show All", "Settings...", "Format"
// and the list's "Check capacity...".
#include "ui/main_presenter.h"

#include <optional>

#include "job/capacity_job.h"
#include "os/disk_access.h"
#include "ui/settings_dialog.h"

namespace kelvorn {

MainPresenter::MainPresenter(MainView& view, SettingsStore& store, const DiskSource& disks, DiskListSource* listed)
    : plan(load_plan(store)),
      view_(view),
      store_(store),
      disks_(disks),
      own_list_(disks),
      disk_list_(listed ? *listed : own_list_) {}

void MainPresenter::fill_disk_list(bool all) {
  working(true);
  fill_from(disk_list_.disks(), all);
  working(false);
}

void MainPresenter::fill_from(const std::vector<DiskListEntry>& disks, bool all) {
  const std::optional<DiskListEntry> before = selected_entry();
  int chosen = -1;
  listed_ = listed_disks(disks, all, &chosen);
  // The selection stays on its disk where the new list has it.
  if (before) {
    if (const int again = find_disk(listed_, *before); again >= 0) chosen = again;
  }
  gone_.reset();
  show_listed(chosen);
}

std::optional<DiskListEntry> MainPresenter::selected_entry() const {
  const int index = view_.selected_disk_index();
  if (index < 0 || static_cast<std::size_t>(index) >= listed_.size()) return std::nullopt;
  return listed_[static_cast<std::size_t>(index)];
}

void MainPresenter::lost(const DiskListEntry& entry, const std::vector<DiskListEntry>& now) {
  gone_ = entry;  // first: `entry` may be one of the entries listed until now
  int unused = -1;
  listed_ = listed_disks(now, show_all_, &unused);
  show_listed(-1);
}

void MainPresenter::show_listed(int chosen) {
  view_.show_disks(listed_, chosen);
  view_.enable_format(!listed_.empty());
}

std::string MainPresenter::identity_text(int index) const {
  if (gone_ && index < 0) return disk_named(*gone_) + " is no longer there: select a disk.";
  if (listed_.empty()) return no_disk_access_ ? kNoDiskAccessText : show_all_ ? kNoDiskText : kNoStickText;
  if (index < 0 || static_cast<std::size_t>(index) >= listed_.size()) return {};
  const DiskListEntry& entry = listed_[static_cast<std::size_t>(index)];
  return disk_identity_text(entry.identity, entry.removable);
}

void MainPresenter::refresh_disk_list() {
  if (job_running_) {
    refresh_pending_ = true;
    return;
  }
  refresh_pending_ = false;
  const std::optional<DiskListEntry> selected = selected_entry();
  std::vector<DiskListEntry> now = disk_list_.disks();
  // A selected disk that is gone leaves the list without a selection, and the
  // line under it says so: the selection never jumps to another disk.
  int unused = -1;
  if (selected && find_disk(listed_disks(now, show_all_, &unused), *selected) < 0) {
    lost(*selected, now);
    return;
  }
  // After a disk went away, only a disk plugged in since is chosen by itself
  // (as at the start), never one that was there; until then the line about
  // the disk that went away stays.
  if (!selected && gone_) {
    std::vector<DiskListEntry> plugged;
    for (const DiskListEntry& disk : now) {
      if (find_disk(listed_, disk) < 0) plugged.push_back(disk);
    }
    int chosen = -1;
    const std::vector<DiskListEntry> fresh = listed_disks(plugged, show_all_, &chosen);
    const DiskListEntry gone = *gone_;
    lost(gone, now);
    if (chosen >= 0) {
      gone_.reset();
      show_listed(find_disk(listed_, fresh[static_cast<std::size_t>(chosen)]));
    }
    return;
  }
  fill_from(now, show_all_);
}

void MainPresenter::OnShowAll() {
  if (show_all_) {
    // The button brings the removable-only list back, and the job refuses fixed disks again.
    show_all_ = false;
    fill_disk_list(false);
    view_.set_show_all_text(kShowAllText);
    view_.set_list_caption(kRemovableCaption);
    return;
  }
  if (box({"Only removable disks are shown in the list.\n\nDo you really want to list all disks ?",
            MessageIcon::Question, BoxButtons::YesNo}) != BoxAnswer::Yes) {
    return;
  }
  show_all_ = true;  // first: the line under an empty list tells of every disk
  fill_disk_list(true);
  view_.set_show_all_text(kRemovableOnlyText);
  // The list holds every disk now, not only sticks.
  view_.set_list_caption(kAllDisksCaption);
}

void MainPresenter::OnSettings() {
  std::unique_ptr<SettingsDialog> dlg = view_.make_settings_dialog(1);
  dlg->load_plan(plan);
  dlg->m_bCapacityCheck = load_capacity_check(store_);
  if (!dlg->run_modal()) return;
  PartitionPlan edited = plan;
  dlg->take_plan(edited);
  // A plan the store did not take is not taken either: the old one stays.
  if (const Outcome failure = store_plan(store_, edited)) {
    show_message(failure->message(), MessageIcon::None);
  } else {
    plan = edited;
    store_capacity_check(store_, dlg->m_bCapacityCheck);
  }
}

void MainPresenter::OnFormat() {
  on_selected_disk([this](const std::optional<DiskTarget>& target) {
    if (target) {
      run_off_window([&] { job = run_format_job(*this, plan, *target); });
    } else {
      job = run_format_job(*this, plan, disks_, std::nullopt);
    }
  });
}

void MainPresenter::OnCheckCapacity() {
  on_selected_disk([this](const std::optional<DiskTarget>& target) {
    if (target) {
      run_off_window([&] { run_capacity_job(*this, *target); });
    } else {
      show_message("Please select Disk", MessageIcon::None);
    }
  });
}

void MainPresenter::on_selected_disk(const std::function<void(const std::optional<DiskTarget>&)>& run) {
  if (job_running_) return;
  const int index = view_.selected_disk_index();
  const bool listed = index >= 0 && static_cast<std::size_t>(index) < listed_.size();
  if (listed && !still_there(listed_[static_cast<std::size_t>(index)])) return;
  job_running_ = true;
  if (!listed) {
    run(std::nullopt);
  } else {
    // The run works on the disk the user picked from the list, even when disks
    // were plugged in or pulled since the list was made and the number now
    // names another one (then the disk is gone: "can't open device").
    run_disk_ = listed_[static_cast<std::size_t>(index)];
    const int selection = run_disk_.drive_number;
    const std::string& device = run_disk_.kernel_name;
    DiskTarget target = device.empty() ? drive_target(disks_, selection) : pinned_target(disks_, selection, device);
    target.seams = seams_;
    run(target);
  }
  job_running_ = false;
  view_.hide_progress();
  if (refresh_pending_) refresh_disk_list();
}

bool MainPresenter::still_there(const DiskListEntry& entry) {
  std::vector<DiskListEntry> now = disk_list_.disks();
  for (const DiskListEntry& disk : now) {
    if (same_disk(disk, entry)) return true;
  }
  show_message(disk_named(entry) + " is no longer there: it was removed after the list was made.", MessageIcon::None);
  lost(entry, now);
  return false;
}

}  // namespace kelvorn
