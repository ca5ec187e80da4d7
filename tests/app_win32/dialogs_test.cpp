// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 dialogs under Wine, driven from outside through window messages as
// a user's clicks would arrive: the main dialog in image mode, "Settings..."
// edited and closed with OK, then "Format" with the warning answered Yes.
// KELVORN_DIALOG_DIR, when set, names the (empty) image folder to use, so
// that the formatted image stays there for the checkers on the Linux side;
// KELVORN_SCREENSHOT_DIR, when set, receives pictures of the three dialogs.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/main_dlg.h"
#include "job/win32/registry_settings_store.h"
#include "platform/sparse_file.h"
#include "platform/win32/wide_text.h"
#include "res/resource.h"
#include "tests/app_win32/window_picture.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

struct Found {
  HWND owner;
  std::wstring caption;
  HWND window = nullptr;
};

BOOL CALLBACK match_window(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<Found*>(data);
  wchar_t class_name[16] = {}, caption[128] = {};
  GetClassNameW(window, class_name, 16);
  GetWindowTextW(window, caption, 128);
  if (std::wstring(class_name) == L"#32770" && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == found->owner &&
      caption == found->caption) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

// The visible dialog with this owner and caption, waited for up to 20 s.
HWND wait_for_dialog(HWND owner, const std::wstring& caption) {
  for (int i = 0; i < 400; ++i) {
    Found found{owner, caption};
    EnumWindows(&match_window, reinterpret_cast<LPARAM>(&found));
    if (found.window) return found.window;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

void wait_until_gone(HWND window) {
  for (int i = 0; i < 400 && IsWindow(window); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// A click as the button sends it; posted, since it may open a modal loop.
void click(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string text_of(HWND dialog, int id) {
  wchar_t text[512] = {};
  GetDlgItemTextW(dialog, id, text, 512);
  return narrow(text);
}

// The text of a message box (its static text control has id 0xFFFF).
std::string box_text(HWND box) { return text_of(box, 0xFFFF); }

// A picture of the dialog into KELVORN_SCREENSHOT_DIR, when that is set.
void picture(HWND dialog, const std::string& name) {
  const char* folder = std::getenv("KELVORN_SCREENSHOT_DIR");
  if (!folder || !*folder) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it finish drawing
  EXPECT_TRUE(test::save_window_picture(dialog, std::string(folder) + "\\" + name)) << name;
}

TEST(DialogsWin32, SettingsAndFormatThroughWindowMessages) {
  test::TempDir temp("dialogs");
  const char* kept = std::getenv("KELVORN_DIALOG_DIR");
  const std::string folder = kept && *kept ? std::string(kept) : temp.path();
  const std::string image = folder + "\\disk0.img";
  std::filesystem::remove(image);
  std::string error;
  ASSERT_TRUE(create_sparse_file(image, 1ull << 30, &error)) << error;
  test::set_environment("KELVORN_IMAGE_DIR", folder);

  const std::string application = "kelvorn-dialog-test-" + std::to_string(GetCurrentProcessId());
  RegistrySettingsStore store(application);
  std::thread dialog_thread([&] {
    win32::CMainDlg dlg(store);
    dlg.run(nullptr);
  });

  HWND main = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(main) << "no main dialog";
  HWND list = GetDlgItem(main, res::IDC_DISK_LIST);
  wchar_t entry[64] = {};
  SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageW(list, CB_GETCURSEL, 0, 0)),
               reinterpret_cast<LPARAM>(entry));
  EXPECT_EQ(narrow(entry), "Disk 0 (1024.00 MB)");
  HMENU system_menu = GetSystemMenu(main, FALSE);
  wchar_t about[64] = {};
  GetMenuStringW(system_menu, res::IDM_ABOUTBOX, about, 64, MF_BYCOMMAND);
  EXPECT_EQ(narrow(about), "&About Kelvorn...");
  picture(main, "win32-main-dialog.png");
  PostMessageW(main, WM_SYSCOMMAND, res::IDM_ABOUTBOX, 0);
  HWND about_box = wait_for_dialog(main, L"About Kelvorn");
  ASSERT_TRUE(about_box) << "no About box";
  picture(about_box, "win32-about-box.png");
  PostMessageW(about_box, WM_COMMAND, IDOK, 0);
  wait_until_gone(about_box);

  // Settings...: five partitions, labelled A to E, the first FAT32.
  click(main, res::IDC_SETTINGS);
  HWND settings = wait_for_dialog(main, L"");
  ASSERT_TRUE(settings) << "no settings dialog";
  SendDlgItemMessageW(settings, res::IDC_COUNT, CB_SETCURSEL, 4, 0);
  SendMessageW(settings, WM_COMMAND, MAKEWPARAM(res::IDC_COUNT, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(settings, res::IDC_COUNT)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(settings, res::kRowIds[4].label)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(settings, res::kRowIds[5].label)));
  const char* labels[] = {"A", "B", "C", "D", "E"};
  for (int r = 0; r < 5; ++r) SetDlgItemTextW(settings, res::kRowIds[r].label, widen(labels[r]).c_str());
  picture(settings, "win32-settings.png");
  click(settings, res::IDC_OK_BUTTON);
  wait_until_gone(settings);
  ASSERT_FALSE(IsWindow(settings));
  // The dialog's thread stores the plan once the box is gone; "Label8" comes last.
  for (int i = 0; i < 100 && store.read_text("Settings", "Label8", "") != "KOLU7"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(store.read_text("Settings", "Partitions", ""), "5");
  EXPECT_EQ(store.read_text("Settings", "Label5", ""), "E");
  EXPECT_EQ(store.read_text("Settings", "Type1", ""), "0");

  // Format, and Yes to the warning.
  click(main, res::IDC_FORMAT);
  HWND warning = wait_for_dialog(main, L"Kelvorn");
  ASSERT_TRUE(warning) << "no warning";
  // The warning, and after a blank line the image file the drive number stands for.
  const std::string warning_text = box_text(warning);
  EXPECT_EQ(warning_text.rfind("WARNING: All data on Disk 0 will be deleted!\r\nDo you really want to format Disk 0 ?\r\n\r\n", 0),
            0u) << warning_text;
  EXPECT_NE(warning_text.find("disk0.img"), std::string::npos) << warning_text;
  PostMessageW(warning, WM_COMMAND, IDYES, 0);
  wait_until_gone(warning);
  HWND done = nullptr;
  for (int i = 0; i < 6 && !done; ++i) done = wait_for_dialog(main, L"Kelvorn");  // the run takes its time
  ASSERT_TRUE(done) << "no message at the end of the run";
  EXPECT_EQ(box_text(done), "USB Stick successfully formatted");
  EXPECT_EQ(text_of(main, res::IDC_STATUS), "");
  PostMessageW(done, WM_COMMAND, IDOK, 0);
  wait_until_gone(done);

  click(main, IDCANCEL);  // Exit
  dialog_thread.join();
  test::set_environment("KELVORN_IMAGE_DIR", "");
  std::wstring key = widen("software\\" + application);
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

}  // namespace
}  // namespace kelvorn
