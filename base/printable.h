// SPDX-License-Identifier: GPL-3.0-or-later
// Text from outside the program (labels, paths, values of the settings file)
// made safe to print: control characters cannot move the cursor, clear the
// terminal or start an escape sequence.
#pragma once

#include <string>
#include <string_view>

namespace kelvorn {

// `text` with every control character written as an escape: "\t", "\n", "\r",
// "\x1b" for other C0 controls and DEL, "\u009b" for C1
// controls, and "\xff" for bytes that are not UTF-8. Everything else,
// including valid UTF-8, stays as it is.
std::string printable(std::string_view text);

}  // namespace kelvorn
