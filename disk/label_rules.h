// SPDX-License-Identifier: GPL-3.0-or-later
// What each file system takes as a volume label, shared by the settings dialog,
// the command line and the format job's checks before anything is written.
// Labels are UTF-8 text and stay as typed: letter case is kept, nothing is cut.
//   FAT32: at most 11 characters, printable ASCII only, none of
//          " * + , . / : ; < = > ? [ \ ] |, and no space first (the checkers
//          refuse all of these).
//   ext2:  at most 16 bytes of UTF-8, no control characters.
//   exFAT: UTF-8 text of at most 11 UTF-16 code units, no control characters
//          and none of " * / : < > ? \ |.
#pragma once

#include <cstddef>
#include <string>

#include "disk/plan.h"
#include "base/utf8_text.h"  // utf8_length, utf8_prefix: the label's characters

namespace kelvorn {

constexpr std::size_t kFat32LabelMax = 11;    // characters
constexpr std::size_t kExt2LabelMaxBytes = 16;  // bytes of UTF-8
constexpr std::size_t kExfatLabelMaxUnits = 11;  // UTF-16 code units

enum class LabelProblem {
  None,
  Fat32TooLong,       // more than 11 characters
  Fat32NotAscii,      // a character outside printable ASCII (control, UTF-8)
  Fat32Forbidden,     // one of " * + , . / : ; < = > ? [ \ ] |
  Fat32LeadingSpace,  // a space first
  Ext2TooLong,        // more than 16 bytes
  Ext2NotUtf8,        // bytes that are not UTF-8 text
  Ext2Control,        // a control character
  ExfatTooLong,       // more than 11 UTF-16 code units
  ExfatNotUtf8,       // bytes that are not UTF-8 text
  ExfatForbidden,     // a control character or one of " * / : < > ? \ |
};

// The first rule `label` breaks as a FAT32, an ext2 and an exFAT label (each
// file system's description asks the one of its kind).
LabelProblem fat32_label_problem(const std::string& label);
LabelProblem ext2_label_problem(const std::string& label);
LabelProblem exfat_label_problem(const std::string& label);

// "Label of Partition N ...": the message for slot `slot` (0-based) breaking a
// rule, naming the partition and the rule; empty for None.
std::string label_problem_text(int slot, LabelProblem problem);

}  // namespace kelvorn
