// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the format job's host. The job asks its questions on the
// window's thread; the run's texts and boxes are carried over to the window's
// thread and wait there for the user, and its progress is posted.
#include <algorithm>
#include <system_error>
#include <thread>

#include "ui/main_presenter.h"
#include "ui/settings_dialog.h"
#include "ui/warning_details.h"

namespace kelvorn {

namespace {

constexpr int kProgressSteps = 1000;

}  // namespace

void MainPresenter::begin_wait_cursor() {
  view_.run_on_window_thread([this] { if (wait_depth_++ == 0) view_.show_wait_cursor(true); }, true);
}

void MainPresenter::end_wait_cursor() {
  view_.run_on_window_thread([this] { if (wait_depth_ > 0 && --wait_depth_ == 0) view_.show_wait_cursor(false); },
                             true);
}

void MainPresenter::show_message(const std::string& text, MessageIcon box_icon) {
  // A message that comes without an icon tells of a failure.
  const MessageIcon shown = box_icon == MessageIcon::None ? MessageIcon::Error : box_icon;
  view_.run_on_window_thread([&] { view_.show_box({text, shown, BoxButtons::Ok}); }, true);
}

void MainPresenter::set_status(const std::string& text) {
  view_.run_on_window_thread([&] { view_.set_status_text(text); }, true);
}

bool MainPresenter::ask(const BoxRequest& request) {
  bool yes = false;
  view_.run_on_window_thread([&] { yes = view_.show_box(request) == BoxAnswer::Yes; }, true);
  return yes;
}

RealSizeChoice MainPresenter::offer_real_size(const std::string& refusal, const std::string& real) {
  BoxRequest request{refusal, MessageIcon::Error, BoxButtons::Ok};
  request.extra_button = "Use only the first " + real;
  BoxAnswer answer = BoxAnswer::Ok;
  view_.run_on_window_thread([&] { answer = view_.show_box(request); }, true);
  return answer == BoxAnswer::Extra ? RealSizeChoice::UseRealSize : RealSizeChoice::Refused;
}

bool MainPresenter::ask_question(const std::string& text) {
  return ask({text, MessageIcon::Question, BoxButtons::YesNo});
}

bool MainPresenter::confirm_format(const FormatWarning& warning) {
  // Everything on the disk is lost: the warning icon, and Enter answers No.
  // It leads with what names the disk, beside the number the warning goes by.
  BoxRequest request{disk_named(run_disk_) + "\r\n\r\n" + warning.text, MessageIcon::Warning, BoxButtons::YesNo,
                     BoxAnswer::No};
  request.text += warning_details(warning);
  return ask(request);
}

bool MainPresenter::edit_sizes(SizesRequest& request) {
  bool ok = false;
  view_.run_on_window_thread(
      [&] {
        std::unique_ptr<SettingsDialog> dlg = view_.make_settings_dialog(0);
        dlg->load_sizes(request);
        if (!dlg->run_modal()) return;
        dlg->take_sizes(request);
        ok = true;
      },
      true);
  return ok;
}

void MainPresenter::enable_window(bool enabled) {
  view_.run_on_window_thread(
      [&] {
        window_disabled_ = !enabled;
        view_.set_window_enabled(enabled);
      },
      true);
}

void MainPresenter::run_off_window(const std::function<void()>& step) {
  // A step that may block (opening the disk through the service, writing the
  // table, the partitions, handing the disk back) runs on a thread of its
  // own: the window repaints and shows the status meanwhile, but takes no
  // input. The thread tells the window when the step has ended. A window the
  // run has disabled already stays so.
  const bool take_input = !window_disabled_;
  if (take_input) view_.set_window_enabled(false);
  bool ended = false;
  try {
    std::thread helper([&] {
      step();
      view_.run_on_window_thread([&ended] { ended = true; }, false);
    });
    view_.serve_events_while([&ended] { return !ended; });
    helper.join();
  } catch (const std::system_error&) {
    step();  // no thread could be started: the step runs here instead
  }
  if (take_input) view_.set_window_enabled(true);
}

void MainPresenter::partition_started(int index, int count, PartitionType, const std::string&) {
  sent_permille_.store(-1);
  view_.run_on_window_thread([this, index, count] { show_progress(index, count, 0.0); }, false);
}

void MainPresenter::partition_finished(int index, int count, bool formatted) {
  if (!formatted) return;
  view_.run_on_window_thread([this, index, count] { show_progress(index, count, 1.0); }, false);
}

void MainPresenter::step_progress(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return;
  // One update per thousandth of the step at most.
  const int permille = static_cast<int>(std::min<std::uint64_t>(done, total) * kProgressSteps / total);
  if (sent_permille_.exchange(permille) == permille) return;
  view_.run_on_window_thread(
      [this, permille] { show_progress(progress_index_, progress_count_, permille / double(kProgressSteps)); }, false);
}

void MainPresenter::show_progress(int index, int count, double fraction) {
  if (count <= 0 || !job_running_) return;  // figures that arrive after the run are stale
  progress_index_ = index;
  progress_count_ = count;
  view_.show_progress(static_cast<int>((index + fraction) * kProgressSteps / count), index, count);
}

}  // namespace kelvorn
