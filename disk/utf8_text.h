// SPDX-License-Identifier: GPL-3.0-or-later
// Strict UTF-8 decoding, the one place labels and names are decoded: a byte
// sequence that is not UTF-8 (a stray continuation byte, a cut or overlong
// sequence, a surrogate, or beyond U+10FFFF) is refused, never mangled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvorn {

// The character at byte `at` of `text`: its code point and length in bytes.
// False when the bytes there are not UTF-8.
bool utf8_next(const std::string& text, std::size_t at, std::uint32_t* code, std::size_t* length);

// The text in UTF-16, characters past U+FFFF as surrogate pairs. False when it is not UTF-8.
bool utf16_from_utf8(const std::string& text, std::u16string* out);

}  // namespace kelvorn
