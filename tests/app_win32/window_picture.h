// SPDX-License-Identifier: GPL-3.0-or-later
// A picture of a window as PNG, for the README's screenshots: the window's
// place on the screen copied into a bitmap and saved through GDI+.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorn::test {

// False when the window could not be drawn or the file not written.
bool save_window_picture(HWND window, const std::string& path);

// The colour on the screen at `point` of the window's client area.
COLORREF screen_colour(HWND window, POINT point);
// The colours of `area` of the window's client area, row by row (0x00RRGGBB).
std::vector<std::uint32_t> screen_colours(HWND window, RECT area);

}  // namespace kelvorn::test
