// SPDX-License-Identifier: GPL-3.0-or-later
// A FormatterHost / JobHost for tests: records every message, status text and
// cursor change, answers questions and the sizes dialog as told.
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

  void begin_wait_cursor() override { record_event("wait+"), ++wait_depth_; }
  void end_wait_cursor() override { record_event("wait-"), --wait_depth_; }
  void show_message(const std::string& text, MessageIcon icon) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({text, icon});
    events_.push_back("message:" + text);
  }
  bool fixed_disks_allowed() const override { return allow_all; }
  CapacityCheck capacity_check() const override { return capacity; }
  // What the user makes of a counterfeit's refusal; each offer is recorded as a message.
  RealSizeChoice real_size_choice = RealSizeChoice::NotOffered;
  RealSizeChoice offer_real_size(const std::string& refusal, const std::string& real) override {
    if (real_size_choice == RealSizeChoice::NotOffered) return real_size_choice;
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({refusal, MessageIcon::None});
    events_.push_back("offer:" + real);
    return real_size_choice;
  }

  void set_status(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    statuses_.push_back(text);
    events_.push_back("status:" + text);
  }
  bool ask_question(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    questions_.push_back(text);
    events_.push_back("question:" + text);
    return answer_yes;
  }
  // The warning's facts are recorded; its text is asked as a question.
  bool confirm_format(const FormatWarning& warning) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      warnings_.push_back(warning);
    }
    return ask_question(warning.text);
  }
  std::vector<FormatWarning> warnings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return warnings_;
  }
  bool edit_sizes(SizesRequest& request) override {
    record_event("sizes");
    return sizes_dialog ? sizes_dialog(request) : true;
  }
  void enable_window(bool enabled) override { record_event(enabled ? "enable" : "disable"); }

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

 private:
  void record_event(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
  }

  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::vector<std::string> statuses_, questions_, events_;
  std::vector<FormatWarning> warnings_;
  std::atomic<int> wait_depth_{0};
};

}  // namespace kelvorn::test
