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
  // GetWindowRect reports screen coordinates with the title bar and borders included, so
  // frame.left and frame.top serve directly as the source origin of the copy.
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // Copied from the screen, where the window and its controls are drawn.
  UpdateWindow(window);
  bool drawn = BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY) != 0;
  // GDI+ must not be given a bitmap that is still selected into a device context, so it is taken
  // out of the DC before the Bitmap below wraps it.
  SelectObject(memory, previous);

  bool saved = false;
  if (drawn) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
      {
        // The inner block ends this object's life before GdiplusShutdown, after which no GDI+
        // object may be used or destroyed.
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

COLORREF screen_colour(HWND window, POINT point) {
  UpdateWindow(window);
  ClientToScreen(window, &point);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

std::vector<std::uint32_t> screen_colours(HWND window, RECT area) {
  UpdateWindow(window);
  // The RECT is passed as two POINTs, its top-left and bottom-right corners, and both are moved
  // from client to screen coordinates in place.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
  const int width = area.right - area.left, height = area.bottom - area.top;
  std::vector<std::uint32_t> colours(static_cast<std::size_t>(width) * height);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  SelectObject(memory, previous);
  BITMAPINFO info{};
  // The negative height asks for rows from top to bottom. At 32 bits a pixel the rows need no
  // padding, so width * height elements hold the image exactly.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), colours.data(), &info, DIB_RGB_COLORS);
  // The top byte carries no colour and is cleared so that comparisons see colour alone. Red is
  // 0xFF0000 here, but 0x0000FF in the COLORREF from screen_colour.
  for (std::uint32_t& colour : colours) colour &= 0xFFFFFF;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return colours;
}

}  // namespace kelvorn::test
