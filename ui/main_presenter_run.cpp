// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the format job's host. The job runs off the window's
// thread; its texts, boxes and questions are carried over to the window's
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

void MainPresenter::show_working(bool begun) {
  if (begun && wait_depth_++ == 0) view_.show_wait_cursor(true);
  if (!begun && wait_depth_ > 0 && --wait_depth_ == 0) view_.show_wait_cursor(false);
}

void MainPresenter::tell(const RunEvent& event) {
  if (const auto* working = std::get_if<Working>(&event)) {
    view_.run_on_window_thread([this, begun = working->begun] { show_working(begun); }, true);
  } else if (const auto* message = std::get_if<Message>(&event)) {
    // A message that comes without an icon tells of a failure; a window shows
    // a partition's message alone, as the sizes dialog does.
    const MessageIcon shown = message->icon == MessageIcon::None ? MessageIcon::Error : message->icon;
    box({message->text, shown, BoxButtons::Ok});
  } else if (const auto* status = std::get_if<StatusLine>(&event)) {
    view_.run_on_window_thread([&] { view_.set_status_text(status->text); }, true);
  } else if (const auto* started = std::get_if<PartitionStarted>(&event)) {
    sent_permille_.store(-1);
    view_.run_on_window_thread([this, index = started->index, count = started->count] {
      show_progress(index, count, 0.0);
    }, false);
  } else if (const auto* finished = std::get_if<PartitionFinished>(&event)) {
    if (!finished->formatted) return;
    view_.run_on_window_thread([this, index = finished->index, count = finished->count] {
      show_progress(index, count, 1.0);
    }, false);
  } else if (const auto* step = std::get_if<StepProgress>(&event)) {
    if (step->total == 0) return;
    // One update per thousandth of the step at most.
    const int permille = static_cast<int>(std::min<std::uint64_t>(step->done, step->total) * kProgressSteps / step->total);
    if (sent_permille_.exchange(permille) == permille) return;
    view_.run_on_window_thread(
        [this, permille] { show_progress(progress_index_, progress_count_, permille / double(kProgressSteps)); },
        false);
  }
}

BoxAnswer MainPresenter::box(const BoxRequest& request) {
  BoxAnswer answer = BoxAnswer::Ok;
  view_.run_on_window_thread(
      [&] {
        if (window_disabled_) view_.set_window_enabled(true);
        answer = view_.show_box(request);
        if (window_disabled_) view_.set_window_enabled(false);
      },
      true);
  return answer;
}

namespace {

std::int64_t request_total(const SizesRequest& request) {
  std::int64_t total = 0;
  for (int k = 0; k < request.count && k < kMaxPartitions; ++k) {
    total += request.in_mebibytes ? request.mebibytes[k] : request.sizes[k];
  }
  return total;
}

}  // namespace

void MainPresenter::offer_entered_sizes(SizesRequest& request) const {
  if (!entered_sizes_ || !same_disk(entered_sizes_->disk, run_disk_)) return;
  const SizesRequest& entered = entered_sizes_->request;
  if (entered.count != request.count || entered.in_mebibytes != request.in_mebibytes ||
      entered.bytes_per_cylinder != request.bytes_per_cylinder || request_total(entered) != request_total(request)) {
    return;
  }
  std::copy(entered.sizes, entered.sizes + kMaxPartitions, request.sizes);
  std::copy(entered.mebibytes, entered.mebibytes + kMaxPartitions, request.mebibytes);
}

bool MainPresenter::sizes_dialog(SizesRequest& request) {
  bool ok = false;
  view_.run_on_window_thread(
      [&] {
        if (window_disabled_) view_.set_window_enabled(true);
        std::unique_ptr<SettingsDialog> dlg = view_.make_settings_dialog(0);
        SizesRequest shown = request;
        offer_entered_sizes(shown);
        dlg->load_sizes(shown);
        if (dlg->run_modal()) {
          dlg->take_sizes(request);
          // Kept for the next run on this disk: in the request's own form.
          EnteredSizes entered{run_disk_, request};
          if (request.in_mebibytes) {
            for (int k = 0; k < kMaxPartitions; ++k) {
              entered.request.mebibytes[k] = static_cast<std::int64_t>(request.bytes[k] >> 20);
            }
          }
          entered_sizes_ = entered;
          ok = true;
        }
        if (window_disabled_) view_.set_window_enabled(false);
      },
      true);
  return ok;
}

Answer MainPresenter::ask(const Question& question) {
  if (const auto* question_box = std::get_if<YesNoQuestion>(&question)) {
    return box({question_box->text, MessageIcon::Question, BoxButtons::YesNo}) == BoxAnswer::Yes ? Answer::Yes
                                                                                                 : Answer::No;
  }
  if (const auto* confirm = std::get_if<ConfirmWarning>(&question)) {
    // Everything on the disk is lost: the warning icon, and Enter answers No.
    const FormatWarning& warning = *confirm->warning;
    // It leads with what names the disk, beside the number the warning goes by.
    BoxRequest request{disk_named(run_disk_) + "\n\n" + warning.text, MessageIcon::Warning, BoxButtons::YesNo,
                       BoxAnswer::No};
    request.text += warning_details(warning);
    request.picture = planned_picture(warning);
    return box(request) == BoxAnswer::Yes ? Answer::Yes : Answer::No;
  }
  if (const auto* sizes = std::get_if<EditSizes>(&question)) return sizes_dialog(*sizes->request) ? Answer::Yes : Answer::No;
  // A counterfeit's refusal with a "Use only the first Y GB" button beside OK (the default).
  const auto& offer = std::get<OfferRealSize>(question);
  BoxRequest request{offer.refusal, MessageIcon::Error, BoxButtons::Ok};
  request.extra_button = "Use only the first " + offer.real;
  return box(request) == BoxAnswer::Extra ? Answer::UseRealSize : Answer::No;
}

void MainPresenter::run_off_window(const std::function<void()>& step) {
  // The step runs on a thread of its own: the window repaints and shows the
  // status meanwhile, but takes no input but in the boxes the step opens. The
  // thread tells the window when the step has ended. A window disabled for a
  // step already stays so.
  const bool take_input = !window_disabled_;
  if (take_input) {
    window_disabled_ = true;
    view_.set_window_enabled(false);
  }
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
  if (take_input) {
    window_disabled_ = false;
    view_.set_window_enabled(true);
  }
}

void MainPresenter::show_progress(int index, int count, double fraction) {
  if (count <= 0 || !job_running_) return;  // figures that arrive after the run are stale
  progress_index_ = index;
  progress_count_ = count;
  view_.show_progress(static_cast<int>((index + fraction) * kProgressSteps / count), index, count);
}

}  // namespace kelvorn
