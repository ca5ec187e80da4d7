// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 text as UTF-16, as FAT long names and GPT partition names hold it.
#pragma once

#include <string>

namespace kelvorn {

// The text in UTF-16; false for text that is not UTF-8.
bool utf8_to_utf16(const std::string& text, std::u16string* out);

}  // namespace kelvorn
