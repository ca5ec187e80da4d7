// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/printable.h"

#include <cstdint>
#include <cstdio>

#include "base/utf8_text.h"

namespace kelvorn {

namespace {

// Walks the text one UTF-8 character at a time and copies or escapes each. hex_escape formats the
// numeric escapes; its 12-byte buffer holds the longest, six characters and a terminator.
std::string hex_escape(const char* format, unsigned value) {
  char text[12];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    if (c == '\t' || c == '\n' || c == '\r') {
      out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
      ++at;
      continue;
    }
    std::uint32_t code = 0;
    std::size_t length = 0;
    // ASCII controls would decode as valid UTF-8, so the first test sends them here. A bad byte
    // advances by one, and decoding resumes right after it.
    if (c < 0x80 || !utf8_next(text, at, &code, &length)) {
      out += hex_escape("\\x%02x", c);
      ++at;
    } else if (code <= 0x9F) {
      out += hex_escape("\\u%04x", code);  // a C1 control
      at += length;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace kelvorn
