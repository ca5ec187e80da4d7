// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app_win32/window_picture.h"

#include <gdiplus.h>

#include "base/win32/wide_text.h"

namespace kelvorn::test {

namespace {

// The PNG encoder of GDI+.
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

}  // namespace

bool save_window_picture(HWND window, const std::string& path) {
  RECT frame{};
  if (!GetWindowRect(window, &frame)) return false;
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // Copied from the screen, where the window and its controls are drawn.
  UpdateWindow(window);
  bool drawn = BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY) != 0;
  SelectObject(memory, previous);

  bool saved = false;
  if (drawn) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
      {
        Gdiplus::Bitmap picture(bitmap, nullptr);
        saved = picture.Save(widen(path).c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
      }
      Gdiplus::GdiplusShutdown(token);
    }
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}

}  // namespace kelvorn::test
