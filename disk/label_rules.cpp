// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/label_rules.h"

#include <cstdint>
#include <cstring>

namespace kelvorn {

namespace {

constexpr char kFat32Forbidden[] = "\"*+,./:;<=>?[\\]|";

// Decodes the UTF-8 character at `at`: its code point and length in bytes.
// False for a byte sequence that is not UTF-8 (a stray continuation byte, a
// cut or overlong sequence, a surrogate, or beyond U+10FFFF).
bool next_character(const std::string& text, std::size_t at, std::uint32_t* code, std::size_t* length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    *code = lead;
    *length = 1;
    return true;
  }
  std::uint32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    *code = lead & 0x1Fu, *length = 2, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    *code = lead & 0x0Fu, *length = 3, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    *code = lead & 0x07u, *length = 4, smallest = 0x10000;
  } else {
    return false;
  }
  if (at + *length > text.size()) return false;
  for (std::size_t k = 1; k < *length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return false;
    *code = (*code << 6) | (next & 0x3Fu);
  }
  return *code >= smallest && *code <= 0x10FFFF && !(*code >= 0xD800 && *code <= 0xDFFF);
}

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
    if (!next_character(label, at, &code, &length)) return LabelProblem::Ext2NotUtf8;
    if (is_control(code)) return LabelProblem::Ext2Control;
  }
  return label.size() > kExt2LabelMaxBytes ? LabelProblem::Ext2TooLong : LabelProblem::None;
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

std::size_t utf8_length(const std::string& text) {
  std::size_t characters = 0, length = 0;
  std::uint32_t code = 0;
  for (std::size_t at = 0; at < text.size(); at += length, ++characters) {
    if (!next_character(text, at, &code, &length)) length = 1;
  }
  return characters;
}

std::string utf8_prefix(const std::string& text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  // Back over continuation bytes to the start of the character that does not fit.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace kelvorn
