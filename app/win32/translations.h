// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 dialogs' texts in the user's language: the program's string table
// (made from res/kelvorn_de.ts at build time, string 1000 on, in English and
// German) read with LoadStringW, which takes the table of the user's
// language. Every text the dialogs show passes through shown().
#pragma once

#include <string>

#include "ui/message_request.h"

namespace kelvorn::win32 {

// One of the program's texts as shown, in the user's language where the string table has it.
std::string shown(const std::string& text);

// A box with its texts in the user's language.
BoxRequest shown_box(const BoxRequest& request);

}  // namespace kelvorn::win32
