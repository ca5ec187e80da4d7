// SPDX-License-Identifier: GPL-3.0-or-later
// A picture of a window as PNG, for the README's screenshots: the window's
// place on the screen copied into a bitmap and saved through GDI+.
#pragma once

#include <windows.h>

#include <string>

namespace kelvorn::test {

// False when the window could not be drawn or the file not written.
bool save_window_picture(HWND window, const std::string& path);

}  // namespace kelvorn::test
