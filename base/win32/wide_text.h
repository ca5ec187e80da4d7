// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 text, as the program keeps it, and the UTF-16 text of the Windows calls.
#pragma once

#include <string>

namespace kelvorn {

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

// The system's text for an error code (GetLastError()), on one line.
std::string error_text(unsigned long code);

}  // namespace kelvorn
