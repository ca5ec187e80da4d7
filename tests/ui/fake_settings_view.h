// SPDX-License-Identifier: GPL-3.0-or-later
// A settings dialog without a window: its controls are records that the
// shared logic writes and the test reads or edits, as a user would.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/settings_dialog.h"
#include "ui/settings_view.h"

namespace kelvorn::test {

struct FakeControl {
  std::string text;
  bool visible = true;
  bool enabled = true;
  bool read_only = false;
  bool checked = false;
  int selection = -1;
  int limit = 0;
  bool marked = false;
};

class FakeSettingsView : public SettingsView {
 public:
  std::map<int, FakeControl> controls;
  std::vector<std::string> messages;
  int focused = 0;
  int closed = -1;  // -1 open, 1 OK, 0 Cancel
  std::vector<std::string> folders_to_pick;  // the picker's answers in turn; none left: cancelled
  std::vector<std::string> picker_titles;

  void show_control(int id, bool visible) override { controls[id].visible = visible; }
  void enable_control(int id, bool enabled) override { controls[id].enabled = enabled; }
  void make_read_only(int id) override { controls[id].read_only = true; }
  void set_control_text(int id, const std::string& text) override { controls[id].text = text; }
  std::string control_text(int id) const override { return at(id).text; }
  void limit_text(int id, int characters) override { controls[id].limit = characters; }
  void select_entry(int id, int index) override { controls[id].selection = index; }
  int selected_entry(int id) const override { return at(id).selection; }
  void set_checked(int id, bool checked) override { controls[id].checked = checked; }
  bool is_checked(int id) const override { return at(id).checked; }
  void mark_control(int id, bool marked) override { controls[id].marked = marked; }
  void focus_and_select(int id) override { focused = id; }
  std::string pick_folder(const std::string& title, const std::string& start) override {
    (void)start;
    picker_titles.push_back(title);
    if (folders_to_pick.empty()) return {};
    std::string folder = folders_to_pick.front();
    folders_to_pick.erase(folders_to_pick.begin());
    return folder;
  }
  void show_message(const std::string& text) override { messages.push_back(text); }
  void close_dialog(bool ok) override { closed = ok ? 1 : 0; }
  std::vector<DiskPicture> pictures;  // each picture of the layout, in turn
  void show_layout(const DiskPicture& picture) override { pictures.push_back(picture); }

 private:
  FakeControl at(int id) const {
    auto found = controls.find(id);
    return found == controls.end() ? FakeControl{} : found->second;
  }
};

// The settings logic over a fake view; run_modal hands it to `act`, which
// plays the user and must end it (or leave it open: then it counts as Cancel).
class FakeSettingsDialog : public FakeSettingsView, public SettingsDialog {
 public:
  using Act = std::function<void(FakeSettingsDialog&)>;
  FakeSettingsDialog(int mode, Act act)
      : SettingsDialog(static_cast<SettingsView&>(*this), mode), act_(std::move(act)) {}
  bool run_modal() override {
    OnInitDialog();
    if (act_) act_(*this);
    return closed == 1;
  }

 private:
  Act act_;
};

}  // namespace kelvorn::test
