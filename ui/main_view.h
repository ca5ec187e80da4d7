// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window's logic needs of the window: the disk list, the status
// line and the progress bar, the list's caption, the "Show All" and "Format" buttons,
// message boxes, the settings dialog, the wait cursor, and the window's thread.
// The Qt and the Win32 main dialogs implement it; tests fake it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "job/disk_list.h"
#include "ui/message_request.h"
#include "ui/settings_dialog.h"

namespace kelvorn {

class MainView {
 public:
  virtual ~MainView() = default;

  // The disk list: one entry per disk, `selected` the chosen one (-1: none).
  virtual void show_disks(const std::vector<DiskListEntry>& entries, int selected) = 0;
  virtual int selected_disk_index() const = 0;
  virtual void set_status_text(const std::string& text) = 0;
  virtual void set_list_caption(const std::string& text) = 0;
  // The text of the "Show All" button, which also brings the removable-only list back.
  virtual void set_show_all_text(const std::string& text) = 0;
  // "Format" is enabled only while the list has an entry.
  virtual void enable_format(bool enabled) = 0;
  // A modal box over the window; its answer.
  virtual BoxAnswer show_box(const BoxRequest& request) = 0;
  // The settings dialog in plan mode (1) or size mode (0), over the window.
  virtual std::unique_ptr<SettingsDialog> make_settings_dialog(int mode) = 0;
  virtual void set_window_enabled(bool enabled) = 0;
  virtual void show_wait_cursor(bool shown) = 0;
  // The progress bar at `permille` of the run, partition `index` (0-based) of
  // `count` being formatted (-1: none yet, the capacity check or the table);
  // hidden at the end of a run.
  virtual void show_progress(int permille, int index, int count) = 0;
  virtual void hide_progress() = 0;
  // The status line's second line during a run: the bytes done, the speed and
  // the time left ("1.20 GB of 4.40 GB, 29.30 MB/s, 2 min 10 s left"), or that
  // the run stops; empty for none.
  virtual void set_progress_figures(const std::string& text) { (void)text; }
  // During a run (`running`) "Exit" reads "Cancel" and stays enabled, and it,
  // Escape and the close box ask the run to stop (OnCancelRun).
  virtual void show_run_controls(bool running) { (void)running; }

  // Runs `work` on the window's thread: at once when called there; from
  // another thread it is handed to the window's events, and with `wait` the
  // call returns once it has run.
  virtual void run_on_window_thread(std::function<void()> work, bool wait) = 0;
  // Serves the window's events, among them the work handed over above, as long
  // as `busy` holds; looks at it after each event (nothing else wakes it).
  virtual void serve_events_while(const std::function<bool()>& busy) = 0;
};

}  // namespace kelvorn
