// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog during a run: every control the user works disabled as it
// shows, the progress bar with its text, and Format only with a disk chosen.
#include "app/win32/main_dlg.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "app/win32/translations.h"
#include "res/resource.h"

namespace kelvorn::win32 {

namespace {

// What stays enabled while a run has the window: the lines that tell of it.
// (A button that stops the run belongs here as well.)
constexpr int kKeptDuringRun[] = {res::IDC_STATUS, kProgressBarId};

// The progress bar draws its text over itself, centred, as Qt's does.
LRESULT CALLBACK bar_with_text(HWND bar, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message != WM_PAINT) return DefSubclassProc(bar, message, wparam, lparam);
  PAINTSTRUCT paint;
  HDC context = BeginPaint(bar, &paint);
  DefSubclassProc(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(context), PRF_CLIENT | PRF_ERASEBKGND);
  const int length = GetWindowTextLengthW(bar);
  if (length > 0) {
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(bar, text.data(), length + 1);
    RECT area;
    GetClientRect(bar, &area);
    HGDIOBJ old_font = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)));
    SetBkMode(context, TRANSPARENT);
    SetTextColor(context, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(context, text.c_str(), length, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(context, old_font);
  }
  EndPaint(bar, &paint);
  return 0;
}

}  // namespace

void CMainDlg::show_text_over(HWND bar) { SetWindowSubclass(bar, &bar_with_text, 1, 0); }

void CMainDlg::enable_format(bool enabled) {
  // A list without a chosen disk (after "Show All", where no disk is a
  // likely stick) has nothing to format until one is chosen.
  format_allowed_ = enabled;
  const bool on = enabled && selected_disk_index() >= 0;
  if (disabled_for_run_.empty()) {
    enable_item(res::IDC_FORMAT, on);
  } else {
    // The run has the controls: Format comes back as the list now says.
    disabled_for_run_.erase(std::remove(disabled_for_run_.begin(), disabled_for_run_.end(), item(res::IDC_FORMAT)),
                            disabled_for_run_.end());
    if (on) disabled_for_run_.push_back(item(res::IDC_FORMAT));
  }
}

void CMainDlg::set_window_enabled(bool enabled) {
  if (!enabled) {
    if (!disabled_for_run_.empty()) return;
    // Each control the user works is disabled, so that it shows; the
    // window itself stays enabled for what is kept.
    for (HWND child = GetWindow(window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      const int id = GetDlgCtrlID(child);
      if (std::find(std::begin(kKeptDuringRun), std::end(kKeptDuringRun), id) != std::end(kKeptDuringRun)) continue;
      if (!IsWindowEnabled(child)) continue;
      EnableWindow(child, FALSE);
      disabled_for_run_.push_back(child);
    }
    return;
  }
  std::vector<HWND> again;
  again.swap(disabled_for_run_);
  for (HWND child : again) EnableWindow(child, TRUE);
  if (GetFocus() == nullptr || !IsChild(window(), GetFocus())) SetFocus(item(res::IDC_DISK_LIST));
}

void CMainDlg::hide_progress() {
  HWND bar = item(kProgressBarId);
  SendMessageW(bar, PBM_SETPOS, 0, 0);
  SetWindowTextW(bar, L"");
  ShowWindow(bar, SW_HIDE);
}

void CMainDlg::show_progress(int permille, int index, int count) {
  HWND bar = item(kProgressBarId);
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(permille), 0);
  SetWindowTextW(bar, widen(shown("Partition " + std::to_string(index + 1) + " of " + std::to_string(count))).c_str());
  ShowWindow(bar, SW_SHOW);
  InvalidateRect(bar, nullptr, TRUE);
}

}  // namespace kelvorn::win32
