// SPDX-License-Identifier: GPL-3.0-or-later
// What the format job needs of the window that runs it, beyond what it tells
// the run's observer: the questions asked before anything is written (the
// sizes dialog, the warning, a counterfeit disk's offer).
#pragma once

#include <cstdint>
#include <string>

#include "job/format_warning.h"
#include "job/run_observer.h"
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
  std::int64_t fewest_fat32_cylinders = 0;  // what a FAT32 partition needs on this disk (0: 32 MiB)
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

class JobHost : public RunObserver {
 public:
  // The capacity check of this run's block device (never done on image files).
  virtual CapacityCheck capacity_check() const { return CapacityCheck::Refuse; }
  // The line below a counterfeit refusal: what the user can do, `real` being
  // the real capacity as the refusal names it ("7.50 GB").
  virtual std::string real_size_advice(const std::string& real) const {
    return "Data past its first " + real + " is lost: return the stick, or format only its first " + real + ".";
  }
  // A counterfeit disk's refusal (`refusal`, with the advice below it) where
  // the check refuses: a host may show it with the choice to use only the
  // first `real` bytes' worth ("7.50 GB") instead. Called off the window's thread.
  virtual RealSizeChoice offer_real_size(const std::string& refusal, const std::string& real) {
    (void)refusal, (void)real;
    return RealSizeChoice::NotOffered;
  }
  // A question with the question icon and Yes / No buttons; true for Yes.
  virtual bool ask_question(const std::string& text) = 0;
  // The warning before anything is written to the disk: its text, whether the
  // disk is removable (one that is not is formatted only after the user chose
  // to list every disk), and what is on the disk and what the run makes of it.
  // True for Yes. By default the question above, with the text alone.
  virtual bool confirm_format(const FormatWarning& warning) { return ask_question(warning.text); }
  // Opens the sizes dialog; false when it was cancelled.
  virtual bool edit_sizes(SizesRequest& request) = 0;
  // A message about one partition of the run, `title` naming it ("Partition 2
  // FAT32 (DATA)"). A window shows the message alone, as the sizes dialog does.
  virtual void show_partition_message(const std::string& title, const std::string& text) {
    (void)title;
    show_message(text);
  }
};

}  // namespace kelvorn
