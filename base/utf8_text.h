// SPDX-License-Identifier: GPL-3.0-or-later
// Strict UTF-8 decoding, the one place names and labels are decoded: a byte
// sequence that is not UTF-8 is refused, never mangled. Not UTF-8 are a stray
// continuation byte, a sequence cut short, an overlong form (C0 AF for '/'),
// a surrogate (U+D800 to U+DFFF), a value past U+10FFFF and the 5- and 6-byte
// forms (leads F8 to FD), as well as the bytes FE and FF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvorn {

// The character at byte `at` of `text`: its code point and length in bytes.
// False when the bytes there are not UTF-8.
bool utf8_next(std::string_view text, std::size_t at, std::uint32_t* code, std::size_t* length);

// Whether all of `text` is UTF-8.
bool is_utf8(std::string_view text);

// The text in UTF-16, characters past U+FFFF as surrogate pairs. False when it is not UTF-8.
bool utf16_from_utf8(std::string_view text, std::u16string* out);

// Characters of UTF-8 text (bytes that are not UTF-8 count one each).
std::size_t utf8_length(std::string_view text);

// The longest start of `text` of at most `max_bytes` bytes that does not end
// inside a UTF-8 character.
std::string utf8_prefix(const std::string& text, std::size_t max_bytes);

}  // namespace kelvorn
