// SPDX-License-Identifier: GPL-3.0-or-later
// What the format job needs of its front end beyond what it tells it: the
// questions asked before anything is written (the sizes, the warning, a
// counterfeit disk's offer), through one typed ask.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "job/format_warning.h"
#include "job/run_events.h"
#include "disk/plan.h"

namespace kelvorn {

// The sizes dialog (the settings dialog in size mode): in, the count, the bytes
// per cylinder (low 32 bits), each slot's type, label and equal-split size; out,
// on OK, the entered sizes and the (possibly changed) types and labels.
struct SizesRequest {
  std::int32_t count = 0;
  std::int32_t bytes_per_cylinder = 0;
  PartitionType types[kMaxPartitions] = {};
  std::string labels[kMaxPartitions];
  std::int32_t sizes[kMaxPartitions] = {};
  // Out: the sizes as given in bytes (--sizes), 0 where none was given; a table
  // on 1 MiB boundaries takes them in whole MiB instead of the cylinders.
  std::uint64_t bytes[kMaxPartitions] = {};
  // What a partition of each kind needs on this disk in whole cylinders, by
  // the kind's type code (fewest_cylinders_by_type); none past the end or at 0.
  std::vector<std::int64_t> fewest_cylinders;
  // In: the table lies on 1 MiB boundaries (a GPT, an aligned MBR), so a
  // dialog may take the sizes in whole MB: `mebibytes` are the slots' sizes to
  // start with, adding up to the room the table has; out, on OK, in `bytes`.
  bool in_mebibytes = false;
  std::int64_t mebibytes[kMaxPartitions] = {};
};

// Whether a run checks a block device's real capacity before the table, and
// what a disk that holds less than it reports gets.
enum class CapacityCheck {
  Off,          // not checked
  Refuse,       // refused before anything is written
  FitRealSize,  // the plan is laid out on the real capacity instead
};

// What the user made of a counterfeit disk's refusal where the host offers
// the plan on the real capacity instead.
enum class RealSizeChoice {
  NotOffered,   // the host offers no choice: the refusal is shown as any other
  Refused,      // the refusal was shown and stands
  UseRealSize,  // the plan is laid out on the real capacity
};

// The questions of a run, each answered Yes or No unless it says otherwise.
// A question with Yes / No.
struct YesNoQuestion {
  std::string text;
};
// The warning before anything is written to the disk: its text, whether the
// disk is removable (one that is not is formatted only after the user chose to
// list every disk), and what is on the disk and what the run makes of it. A
// front end without more to show asks its text alone.
struct ConfirmWarning {
  const FormatWarning* warning = nullptr;
};
// The sizes (the settings dialog in size mode): Yes, with the sizes entered
// into the request, or No when it was cancelled.
struct EditSizes {
  SizesRequest* request = nullptr;
};
// A counterfeit disk's refusal (`refusal`, with the advice below it) where the
// check refuses: a front end may offer to use only the first `real` bytes'
// worth ("7.50 GB") instead: UseRealSize; No when the refusal was shown and
// stands; NotOffered when it offers no choice (the refusal is shown as any other).
struct OfferRealSize {
  std::string refusal;
  std::string real;
};

using Question = std::variant<YesNoQuestion, ConfirmWarning, EditSizes, OfferRealSize>;
enum class Answer { Yes, No, UseRealSize, NotOffered };

class JobHost : public RunEvents {
 public:
  virtual Answer ask(const Question& question) = 0;

  // The capacity check of this run's block device (never done on image files).
  virtual CapacityCheck capacity_check() const { return CapacityCheck::Refuse; }
  // The line below a counterfeit refusal: what the user can do, `real` being
  // the real capacity as the refusal names it ("7.50 GB").
  virtual std::string real_size_advice(const std::string& real) const {
    return "Data past its first " + real + " is lost: return the stick, or format only its first " + real + ".";
  }

  // Short ways to ask each question.
  bool ask_question(const std::string& text) { return ask(YesNoQuestion{text}) == Answer::Yes; }
  bool confirm_format(const FormatWarning& warning) { return ask(ConfirmWarning{&warning}) == Answer::Yes; }
  bool edit_sizes(SizesRequest& request) { return ask(EditSizes{&request}) == Answer::Yes; }
  RealSizeChoice offer_real_size(const std::string& refusal, const std::string& real) {
    const Answer answer = ask(OfferRealSize{refusal, real});
    return answer == Answer::UseRealSize  ? RealSizeChoice::UseRealSize
           : answer == Answer::NotOffered ? RealSizeChoice::NotOffered
                                          : RealSizeChoice::Refused;
  }
};

}  // namespace kelvorn
