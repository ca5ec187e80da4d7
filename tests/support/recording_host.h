// SPDX-License-Identifier: GPL-3.0-or-later
// A JobHost for tests: records every message, status text, step the user
// waits for ("wait+", "wait-") and partition begun and ended ("started:N",
// "finished:N"), the last figures of the bar and the summary, and answers
// questions and the sizes dialog as told; a test may stop the run through its
// cancel token at any event.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "job/job_host.h"

namespace kelvorn::test {

class RecordingHost : public JobHost {
 public:
  struct Message {
    std::string text;
    MessageIcon icon;
  };

  bool allow_all = false;              // what fixed_disks_allowed() answers
  bool answer_yes = true;              // what ask_question() answers
  CapacityCheck capacity = CapacityCheck::Refuse;  // what capacity_check() answers
  // The sizes dialog: return false to cancel; may change the request. Default: OK unchanged.
  std::function<bool(SizesRequest&)> sizes_dialog;

  // The run's cancel token, and a look at every event before it is recorded
  // (a test that stops the run at a point of its choosing).
  CancelToken cancel;
  std::function<void(const RunEvent&)> on_event;
  const CancelToken* cancel_token() const override { return &cancel; }

  void tell(const RunEvent& event) override {
    if (on_event) on_event(event);
    if (const auto* progress = std::get_if<RunProgress>(&event)) {
      std::lock_guard<std::mutex> lock(mutex_);
      progress_.push_back(*progress);
    } else if (const auto* summary = std::get_if<RunSummary>(&event)) {
      std::lock_guard<std::mutex> lock(mutex_);
      summaries_.push_back(*summary);
      events_.push_back("summary");
    } else if (const auto* w = std::get_if<Working>(&event)) {
      record_event(w->begun ? "wait+" : "wait-");
      w->begun ? ++wait_depth_ : --wait_depth_;
    } else if (const auto* m = std::get_if<kelvorn::Message>(&event)) {
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back({m->text, m->icon});
      events_.push_back("message:" + m->text);
    } else if (const auto* s = std::get_if<StatusLine>(&event)) {
      std::lock_guard<std::mutex> lock(mutex_);
      statuses_.push_back(s->text);
      events_.push_back("status:" + s->text);
    } else if (const auto* p = std::get_if<PartitionStarted>(&event)) {
      record_event("started:" + std::to_string(p->index + 1));
    } else if (const auto* p = std::get_if<PartitionFinished>(&event)) {
      record_event("finished:" + std::to_string(p->index + 1));
    }
  }
  bool fixed_disks_allowed() const override { return allow_all; }
  CapacityCheck capacity_check() const override { return capacity; }
  // What the user makes of a counterfeit's refusal; each offer is recorded as a message.
  RealSizeChoice real_size_choice = RealSizeChoice::NotOffered;

  Answer ask(const Question& question) override {
    if (const auto* offer = std::get_if<OfferRealSize>(&question)) {
      if (real_size_choice == RealSizeChoice::NotOffered) return Answer::NotOffered;
      std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back({offer->refusal, MessageIcon::None});
      events_.push_back("offer:" + offer->real);
      return real_size_choice == RealSizeChoice::UseRealSize ? Answer::UseRealSize : Answer::No;
    }
    if (const auto* sizes = std::get_if<EditSizes>(&question)) {
      record_event("sizes");
      return !sizes_dialog || sizes_dialog(*sizes->request) ? Answer::Yes : Answer::No;
    }
    const auto* warning = std::get_if<ConfirmWarning>(&question);
    const std::string text = warning ? warning->warning->text : std::get<YesNoQuestion>(question).text;
    std::lock_guard<std::mutex> lock(mutex_);
    if (warning) warnings_.push_back(*warning->warning);
    questions_.push_back(text);
    events_.push_back("question:" + text);
    return answer_yes ? Answer::Yes : Answer::No;
  }
  // The warnings' facts, in the order they were asked.
  std::vector<FormatWarning> warnings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return warnings_;
  }

  std::vector<Message> messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  std::vector<std::string> message_texts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const Message& m : messages_) out.push_back(m.text);
    return out;
  }
  std::vector<std::string> statuses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return statuses_;
  }
  std::vector<std::string> questions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return questions_;
  }
  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  int wait_depth() const { return wait_depth_; }
  std::vector<RunProgress> progress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
  }
  std::vector<RunSummary> summaries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return summaries_;
  }

 private:
  void record_event(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
  }

  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::vector<std::string> statuses_, questions_, events_;
  std::vector<FormatWarning> warnings_;
  std::vector<RunProgress> progress_;
  std::vector<RunSummary> summaries_;
  std::atomic<int> wait_depth_{0};
};

}  // namespace kelvorn::test
