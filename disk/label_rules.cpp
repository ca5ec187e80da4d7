// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/label_rules.h"

#include <cstdint>
#include <cstring>

#include "base/utf8_text.h"

namespace kelvorn {

namespace {

constexpr char kFat32Forbidden[] = "\"*+,./:;<=>?[\\]|";
constexpr char kExfatForbidden[] = "\"*/:<>?\\|";

bool is_control(std::uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

}  // namespace

LabelProblem fat32_label_problem(const std::string& label) {
  for (char c : label) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) return LabelProblem::Fat32NotAscii;
    if (std::strchr(kFat32Forbidden, c) != nullptr) return LabelProblem::Fat32Forbidden;
  }
  if (label.size() > kFat32LabelMax) return LabelProblem::Fat32TooLong;
  if (!label.empty() && label.front() == ' ') return LabelProblem::Fat32LeadingSpace;
  return LabelProblem::None;
}

LabelProblem ext2_label_problem(const std::string& label) {
  std::uint32_t code = 0;
  std::size_t length = 0;
  for (std::size_t at = 0; at < label.size(); at += length) {
    if (!utf8_next(label, at, &code, &length)) return LabelProblem::Ext2NotUtf8;
    if (is_control(code)) return LabelProblem::Ext2Control;
  }
  return label.size() > kExt2LabelMaxBytes ? LabelProblem::Ext2TooLong : LabelProblem::None;
}

LabelProblem exfat_label_problem(const std::string& label) {
  std::u16string units;
  if (!utf16_from_utf8(label, &units)) return LabelProblem::ExfatNotUtf8;
  for (char16_t unit : units) {
    if (unit < 0x20 || (unit < 0x80 && std::strchr(kExfatForbidden, static_cast<char>(unit)) != nullptr)) {
      return LabelProblem::ExfatForbidden;
    }
  }
  return units.size() > kExfatLabelMaxUnits ? LabelProblem::ExfatTooLong : LabelProblem::None;
}

namespace {

const char* rule_text(LabelProblem problem) {
  switch (problem) {
    case LabelProblem::Fat32TooLong:
      return "is too long: a FAT32 label has at most 11 characters!";
    case LabelProblem::Fat32NotAscii:
      return "is not valid: a FAT32 label has printable ASCII characters only!";
    case LabelProblem::Fat32Forbidden:
      return "is not valid: a FAT32 label has none of \" * + , . / : ; < = > ? [ \\ ] |";
    case LabelProblem::Fat32LeadingSpace:
      return "is not valid: a FAT32 label does not begin with a space!";
    case LabelProblem::Ext2TooLong:
      return "is too long: an ext2 label has at most 16 bytes of UTF-8!";
    case LabelProblem::Ext2NotUtf8:
      return "is not valid: an ext2 label is UTF-8 text!";
    case LabelProblem::Ext2Control:
      return "is not valid: an ext2 label has no control characters!";
    case LabelProblem::ExfatTooLong:
      return "is too long: an exFAT label has at most 11 UTF-16 code units (a character past U+FFFF takes two)!";
    case LabelProblem::ExfatNotUtf8:
      return "is not valid: an exFAT label is UTF-8 text!";
    case LabelProblem::ExfatForbidden:
      return "is not valid: an exFAT label has no control characters and none of \" * / : < > ? \\ |";
    case LabelProblem::None:
      break;
  }
  return "";
}

}  // namespace

std::string label_problem_text(int slot, LabelProblem problem) {
  if (problem == LabelProblem::None) return {};
  return "Label of Partition " + std::to_string(slot + 1) + " " + rule_text(problem);
}

}  // namespace kelvorn
