// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/win32/layout_picture_paint.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "app/win32/translations.h"
#include "base/win32/wide_text.h"

namespace kelvorn::win32 {

namespace {

constexpr int kLeastBoxPictureWidth = 360;
constexpr UINT kLayOutPicture = WM_APP + 0x5A0;
constexpr wchar_t kTipsProperty[] = L"kelvorn.tips";

COLORREF gdi_colour(PictureColour colour) { return RGB(colour.red, colour.green, colour.blue); }

int line_height_of(HDC dc) {
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  return metrics.tmHeight;
}

void fill(HDC dc, const RECT& rect, PictureColour colour) {
  HBRUSH brush = CreateSolidBrush(gdi_colour(colour));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void lay_out_picture(HWND box, const DiskPicture& picture);

// The box lays out and draws the picture control it was given.
LRESULT CALLBACK box_with_picture(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  if (message == kLayOutPicture) {
    lay_out_picture(box, *reinterpret_cast<const DiskPicture*>(data));
    return 0;
  }
  if (message == WM_DRAWITEM && wparam == kBoxPictureId) {
    paint_layout_picture(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), *reinterpret_cast<const DiskPicture*>(data));
    return TRUE;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(box, &box_with_picture, kBoxPictureId);
  return DefSubclassProc(box, message, wparam, lparam);
}

RECT child_rect(HWND parent, HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::vector<HWND> children_of_class(HWND parent, const wchar_t* name) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t class_name[16] = {};
    GetClassNameW(child, class_name, 16);
    if (lstrcmpiW(class_name, name) == 0) found.push_back(child);
  }
  return found;
}

void lay_out_picture(HWND box, const DiskPicture& picture) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
  const std::vector<HWND> buttons = children_of_class(box, L"Button");
  if (buttons.empty() || GetDlgItem(box, kBoxPictureId)) return;
  RECT client{};
  GetClientRect(box, &client);
  int buttons_top = client.bottom, text_left = 10;
  for (HWND button : buttons) buttons_top = std::min<int>(buttons_top, child_rect(box, button).top);
  if (HWND text = GetDlgItem(box, 0xFFFF)) text_left = child_rect(box, text).left;
  const int margin = 8, height = layout_picture_height(box, font);
  const int width = std::max<int>(client.right - text_left - margin, kLeastBoxPictureWidth);
  const int wider = std::max<int>(0, text_left + width + margin - client.right);
  // The box grows by the picture (and to its least width) about its middle; the buttons move below it.
  RECT frame{};
  GetWindowRect(box, &frame);
  SetWindowPos(box, nullptr, frame.left - wider / 2, frame.top - (height + margin) / 2, frame.right - frame.left + wider,
               frame.bottom - frame.top + height + margin, SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND button : buttons) {
    const RECT at = child_rect(box, button);
    SetWindowPos(button, nullptr, at.left + wider / 2, at.top + height + margin, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  HWND control = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, text_left, buttons_top,
                                 width, height, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBoxPictureId)),
                                 GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  set_block_tips(control, picture);
}

}  // namespace

LayoutDrawing layout_drawing_for(HDC dc, HFONT font, SIZE size, const DiskPicture& picture) {
  HGDIOBJ previous = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  const PictureFont measured{[dc](const std::string& text) {
                               const std::wstring wide = widen(text);
                               SIZE extent{};
                               GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
                               return static_cast<int>(extent.cx);
                             },
                             line_height_of(dc)};
  LayoutDrawing drawing = layout_drawing(picture, size.cx, size.cy, measured);
  SelectObject(dc, previous);
  return drawing;
}

void paint_layout_picture(const DRAWITEMSTRUCT& item, const DiskPicture& picture) {
  HDC dc = item.hDC;
  const RECT area = item.rcItem;
  const auto font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
  const LayoutDrawing drawing =
      layout_drawing_for(dc, font, {area.right - area.left, area.bottom - area.top}, picture);
  fill(dc, area, drawing.background);
  HGDIOBJ previous_font = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  const int line_height = line_height_of(dc);
  SetBkMode(dc, TRANSPARENT);
  HBRUSH frame = CreateSolidBrush(gdi_colour(drawing.frame));
  for (const PictureBlock& block : drawing.blocks) {
    RECT rect{area.left + block.rect.x, area.top + block.rect.y, area.left + block.rect.x + block.rect.width,
              area.top + block.rect.y + block.rect.height};
    fill(dc, rect, block.fill);
    FrameRect(dc, &rect, frame);
    SetTextColor(dc, gdi_colour(block.ink));
    int y = rect.top + (block.rect.height - static_cast<int>(block.lines.size()) * line_height) / 2;
    for (const std::string& line : block.lines) {
      const std::wstring wide = widen(shown(line));
      RECT text{rect.left, y, rect.right, y + line_height};
      DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
      y += line_height;
    }
  }
  DeleteObject(frame);
  SelectObject(dc, previous_font);
}

HWND block_tips(HWND control) { return static_cast<HWND>(GetPropW(control, kTipsProperty)); }

void set_block_tips(HWND control, const DiskPicture& picture) {
  HWND tips = block_tips(control);
  if (!tips) {
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};  // the tip window's
    InitCommonControlsEx(&classes);
    tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetParent(control), nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (!tips) return;
    SetPropW(control, kTipsProperty, tips);
  }
  // The tips of the blocks before.
  for (;;) {
    wchar_t text[80] = {};  // TTM_ENUMTOOLS copies up to 80 characters
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.lpszText = text;
    if (!SendMessageW(tips, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) break;
    SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  RECT client{};
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  const LayoutDrawing drawing = layout_drawing_for(dc, font, {client.right, client.bottom}, picture);
  ReleaseDC(control, dc);
  for (std::size_t k = 0; k < drawing.blocks.size(); ++k) {
    const PictureBlock& block = drawing.blocks[k];
    std::wstring text = widen(shown(block.description));
    TOOLINFOW added{};
    added.cbSize = sizeof added;
    added.uFlags = TTF_SUBCLASS;
    added.hwnd = control;
    added.uId = k + 1;
    added.rect = {block.rect.x, block.rect.y, block.rect.x + block.rect.width, block.rect.y + block.rect.height};
    added.lpszText = text.data();
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&added));
  }
}

int layout_picture_height(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  const int height = line_height_of(dc) * 3 + 10;
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return height;
}

void add_picture_to_box(HWND box, const DiskPicture& picture) {
  // Laid out once the box has placed its own controls.
  if (SetWindowSubclass(box, &box_with_picture, kBoxPictureId, reinterpret_cast<DWORD_PTR>(&picture))) {
    PostMessageW(box, kLayOutPicture, 0, 0);
  }
}

}  // namespace kelvorn::win32
