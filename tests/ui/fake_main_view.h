// SPDX-License-Identifier: GPL-3.0-or-later
// A main window without a window: it records what the shared logic shows and
// answers its boxes from a list. Work from other threads waits in a queue that
// serve_events_while runs on the test's thread, as a window's events would.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/ui/fake_settings_view.h"
#include "ui/main_view.h"

namespace kelvorn::test {

class FakeMainView : public MainView {
 public:
  struct Box {
    BoxRequest request;
    bool on_window_thread;
  };

  // What the list, the caption and the button show.
  std::vector<std::string> entries;
  int selected = -1;
  std::string caption = "Select USB Stick:";
  std::string show_all_text = "Show All";
  bool format_enabled = true;
  // Every status text in order, the progress figures while shown, the window's
  // enabled states in order, and whether the wait cursor is up.
  std::vector<std::string> statuses;
  std::vector<int> progress;
  bool progress_shown = false;
  std::vector<bool> enabled;
  bool waiting = false;
  // Boxes shown; answers to questions (and to boxes with a button of their
  // own) in order, then Yes (OK).
  std::vector<Box> boxes;
  std::deque<BoxAnswer> answers;
  // What the user does in the settings dialog, by mode (1 plan, 0 sizes).
  std::function<void(FakeSettingsDialog&)> in_plan_dialog, in_sizes_dialog;

  std::vector<std::string> box_texts() const {
    std::vector<std::string> out;
    for (const Box& box : boxes) out.push_back(box.request.text);
    return out;
  }

  void show_disks(const std::vector<DiskListEntry>& list, int chosen) override {
    entries.clear();
    for (const DiskListEntry& entry : list) entries.push_back(entry.text);
    selected = chosen;
  }
  int selected_disk_index() const override { return selected; }
  void set_status_text(const std::string& text) override { statuses.push_back(text); }
  void set_list_caption(const std::string& text) override { caption = text; }
  void set_show_all_text(const std::string& text) override { show_all_text = text; }
  void enable_format(bool on) override { format_enabled = on; }
  BoxAnswer show_box(const BoxRequest& request) override {
    boxes.push_back({request, std::this_thread::get_id() == window_thread_});
    const bool choice = !request.extra_button.empty();  // OK or the box's own button
    if (request.buttons == BoxButtons::Ok && !choice) return BoxAnswer::Ok;
    if (answers.empty()) return choice ? BoxAnswer::Ok : BoxAnswer::Yes;
    BoxAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::unique_ptr<SettingsDialog> make_settings_dialog(int mode) override {
    return std::make_unique<FakeSettingsDialog>(mode, mode ? in_plan_dialog : in_sizes_dialog);
  }
  void set_window_enabled(bool on) override { enabled.push_back(on); }
  void show_wait_cursor(bool shown) override { waiting = shown; }
  void show_progress(int permille, int, int) override {
    progress.push_back(permille);
    progress_shown = true;
  }
  void hide_progress() override { progress_shown = false; }

  void run_on_window_thread(std::function<void()> work, bool wait) override {
    if (std::this_thread::get_id() == window_thread_) {
      work();
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    bool done = false;
    queue_.push_back([&, work = std::move(work), wait] {
      work();
      if (!wait) return;
      std::lock_guard<std::mutex> relock(mutex_);
      done = true;
      done_.notify_all();
    });
    queued_.notify_all();
    if (wait) done_.wait(lock, [&] { return done; });
  }
  void serve_events_while(const std::function<bool()>& busy) override {
    while (busy()) {
      std::function<void()> work;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        queued_.wait(lock, [&] { return !queue_.empty(); });
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

 private:
  std::thread::id window_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable queued_, done_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace kelvorn::test
