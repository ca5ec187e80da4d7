// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/utf8_text.h"

namespace kelvorn {

// Decodes one UTF-8 character per call; the validating, converting and counting functions step
// through a text by the length it returns. The caller keeps at below text.size(), because the lead
// byte is read without a check. After false, code and length may hold partial values that mean
// nothing.
bool utf8_next(std::string_view text, std::size_t at, std::uint32_t* code, std::size_t* length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    *code = lead;
    *length = 1;
    return true;
  }
  // The least code point that needs this many bytes. C0 AF decodes to 0x2F, below 0x80, so the
  // final test refuses it.
  std::uint32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    *code = lead & 0x1Fu, *length = 2, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    *code = lead & 0x0Fu, *length = 3, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    *code = lead & 0x07u, *length = 4, smallest = 0x10000;
  } else {
    return false;  // a continuation byte, a 5- or 6-byte lead, FE or FF
  }
  if (text.size() - at < *length) return false;
  for (std::size_t k = 1; k < *length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return false;
    *code = (*code << 6) | (next & 0x3Fu);
  }
  return *code >= smallest && *code <= 0x10FFFF && !(*code >= 0xD800 && *code <= 0xDFFF);
}

bool is_utf8(std::string_view text) {
  std::uint32_t code = 0;
  std::size_t length = 0;
  for (std::size_t at = 0; at < text.size(); at += length) {
    if (!utf8_next(text, at, &code, &length)) return false;
  }
  return true;
}

// On false, out keeps the units converted before the bad bytes.
bool utf16_from_utf8(std::string_view text, std::u16string* out) {
  out->clear();
  std::uint32_t code = 0;
  std::size_t length = 0;
  for (std::size_t at = 0; at < text.size(); at += length) {
    if (!utf8_next(text, at, &code, &length)) return false;
    if (code < 0x10000) {
      out->push_back(static_cast<char16_t>(code));
    } else {
      code -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
  }
  return true;
}

std::size_t utf8_length(std::string_view text) {
  std::size_t characters = 0, length = 0;
  std::uint32_t code = 0;
  for (std::size_t at = 0; at < text.size(); at += length, ++characters) {
    // Replaces whatever the failed decode left in length, so the loop moves on by exactly one
    // byte.
    if (!utf8_next(text, at, &code, &length)) length = 1;
  }
  return characters;
}

std::string utf8_prefix(const std::string& text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte left out. For "a" and E2 82 AC with a limit of 3, end steps from 3
  // back to 1 and only "a" remains.
  std::size_t end = max_bytes;
  // Back over continuation bytes to the start of the character that does not fit.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace kelvorn
