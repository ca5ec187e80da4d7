// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app_win32/dialog_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "app/win32/main_dlg.h"
#include "base/win32/wide_text.h"
#include "res/resource.h"
#include "tests/app_win32/window_picture.h"

namespace kelvorn::test {

namespace {

// The search's terms and its result in one object, since EnumWindows hands its callback a single
// LPARAM; window stays null when nothing matches.
struct Found {
  HWND owner;
  std::wstring caption;
  HWND window = nullptr;
};

// Called by EnumWindows for one top-level window after another: FALSE ends the search at the first
// match, TRUE goes on to the next.
BOOL CALLBACK match_window(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<Found*>(data);
  wchar_t class_name[16] = {}, caption[128] = {};
  GetClassNameW(window, class_name, 16);
  GetWindowTextW(window, caption, 128);
  // Only this program's windows: the other dialog tests may run beside it.
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // #32770 is the system's window class for dialogs, message boxes included. The owner has to
  // match too, because the main dialog, the settings dialog and their boxes share the caption
  // "Kelvorn".
  if (process == GetCurrentProcessId() && std::wstring(class_name) == L"#32770" && IsWindowVisible(window) &&
      GetWindow(window, GW_OWNER) == found->owner && caption == found->caption) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND wait_for_dialog_now(HWND owner, const std::wstring& caption) {
  Found found{owner, caption};
  EnumWindows(&match_window, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

HWND wait_for_dialog(HWND owner, const std::wstring& caption) {
  for (int i = 0; i < 400; ++i) {
    Found found{owner, caption};
    EnumWindows(&match_window, reinterpret_cast<LPARAM>(&found));
    if (found.window) return found.window;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

// Gives up without a word after 400 waits of 50 ms, about 20 s; a caller that depends on the
// window being gone must check IsWindow itself.
void wait_until_gone(HWND window) {
  for (int i = 0; i < 400 && IsWindow(window); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void click(HWND dialog, int id) {
  // Addressed to the dialog, not to the button, so it arrives even while the button is disabled.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string text_of(HWND dialog, int id) {
  wchar_t text[512] = {};
  // Text past 511 characters is cut off.
  GetDlgItemTextW(dialog, id, text, 512);
  return narrow(text);
}

std::string box_text(HWND box) { return text_of(box, 0xFFFF); }

bool no_is_default(HWND box) {
  // The mask leaves only the button's type, so other style bits cannot upset the comparison.
  auto style = [&](int id) { return GetWindowLongW(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK; };
  return style(IDNO) == BS_DEFPUSHBUTTON && style(IDYES) == BS_PUSHBUTTON;
}

HWND open_settings_with_count(HWND main, int count) {
  click(main, res::IDC_SETTINGS);
  HWND settings = wait_for_dialog(main, L"Kelvorn");
  if (!settings) return nullptr;
  // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the notification follows by hand. The index
  // counts from 0: a count of 5 selects entry 4.
  SendDlgItemMessageW(settings, res::IDC_COUNT, CB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
  SendMessageW(settings, WM_COMMAND, MAKEWPARAM(res::IDC_COUNT, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(settings, res::IDC_COUNT)));
  return settings;
}

std::vector<std::string> list_entries(HWND main) {
  HWND list = GetDlgItem(main, res::IDC_DISK_LIST);
  std::vector<std::string> out;
  for (LRESULT i = 0; i < SendMessageW(list, CB_GETCOUNT, 0, 0); ++i) {
    wchar_t entry[128] = {};
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
    out.push_back(narrow(entry));
  }
  return out;
}

HWND focus_in(HWND dialog) {
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless cbSize is set; the focus then reads as null. GetFocus would not
  // do, as it sees only the calling thread's windows.
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
  return info.hwndFocus;
}

bool has_icon(HWND dialog) {
  return SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0) != 0 && SendMessageW(dialog, WM_GETICON, ICON_BIG, 0) != 0;
}

bool centred_over(HWND box, HWND owner) {
  RECT b{}, o{};
  GetWindowRect(box, &b);
  GetWindowRect(owner, &o);
  // Left plus right is twice the centre, so 2 here means one pixel. A box from 100 to 301 over an
  // owner from 0 to 400 compares 401 with 400 and passes.
  return std::abs((b.left + b.right) - (o.left + o.right)) <= 2 && std::abs((b.top + b.bottom) - (o.top + o.bottom)) <= 2;
}

void select_all_and_type(HWND edit, const std::wstring& typed) {
  SendMessageW(edit, WM_CHAR, 1, 0);
  for (wchar_t c : typed) SendMessageW(edit, WM_CHAR, c, 0);
}

OneDisk::OneDisk(int number, std::uint64_t size, bool removable, const std::string& kernel_name, DiskIdentity identity) {
  entry.drive_number = number;
  entry.disk_size = size;
  entry.removable = removable;
  entry.kernel_name = kernel_name;
  entry.identity = std::move(identity);
  // Reads entry.identity because the parameter has been moved from by now.
  entry.text = disk_entry_text(number, size, entry.identity, removable);
}

// The members' order matters: store exists before the thread uses it, and main is looked for once
// the thread has started. The caller's list must outlive the thread.
MainOverList::MainOverList(DiskListSource& listed)
    : thread([this, &listed] {
        win32::CMainDlg dlg(store, DiskSource(), &listed);
        dlg.run(nullptr);
      }),
      main(wait_for_dialog(nullptr, L"Kelvorn")) {}

MainOverList::~MainOverList() {
  if (!main) {
    thread.detach();
    return;
  }
  // Closing the dialog ends run(), and the join then keeps store alive until the thread is done
  // with it.
  click(main, IDCANCEL);
  thread.join();
}

SizesRequest sizes_request(int count, int cylinders) {
  SizesRequest request;
  const PartitionPlan defaults;
  request.count = count;
  // 255 x 63 sectors of 512 bytes.
  request.bytes_per_cylinder = 8225280;  // 255 heads and 63 sectors
  for (int r = 0; r < kMaxPartitions; ++r) {
    request.types[r] = defaults.types[r];
    request.labels[r] = defaults.labels[r];
    // Rows past count get 0: (4, 522) gives four sizes of 522, 2088 cylinders together, then
    // zeros.
    request.sizes[r] = r < count ? cylinders : 0;
  }
  return request;
}

void picture(HWND dialog, const std::string& name) {
  const char* folder = std::getenv("KELVORN_SCREENSHOT_DIR");
  if (!folder || !*folder) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it finish drawing
  // EXPECT rather than ASSERT: a picture that cannot be saved fails the test but lets it run on
  // and close its dialogs.
  EXPECT_TRUE(save_window_picture(dialog, std::string(folder) + "\\" + name)) << name;
}

}  // namespace kelvorn::test
