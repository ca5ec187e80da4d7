// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 dialogs' manners under Wine, driven through window messages:
// titles and icons, the first focus, message boxes over their owner, Ctrl+A
// in the edit boxes, Format while no disk is chosen, and the folder picker.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>

#include "app/win32/main_dlg.h"
#include "app/win32/settings_dlg.h"
#include "base/win32/wide_text.h"
#include "res/resource.h"
#include "tests/app_win32/dialog_driver.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

using namespace test;  // the dialog driver

// Every dialog has the program's icon and a title; the main dialog starts
// with the focus on the disk list; message boxes open over the middle of the
// window they belong to, wherever it is.
TEST(DialogsWin32, TitlesIconsFirstFocusAndBoxesOverTheirOwner) {
  test::MemorySettingsStore store;
  test::TempDir folder("dialogs-titles");
  const DiskSource images = DiskSource::images(folder.path());
  std::thread dialog_thread([&] {
    win32::CMainDlg dlg(store, images);
    dlg.run(nullptr);
  });
  HWND main = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(main) << "no main dialog";
  EXPECT_TRUE(has_icon(main));
  EXPECT_EQ(focus_in(main), GetDlgItem(main, res::IDC_DISK_LIST));

  PostMessageW(main, WM_SYSCOMMAND, res::IDM_ABOUTBOX, 0);
  HWND about_box = wait_for_dialog(main, L"About Kelvorn");
  ASSERT_TRUE(about_box) << "no About box";
  EXPECT_TRUE(has_icon(about_box));
  PostMessageW(about_box, WM_COMMAND, IDOK, 0);
  wait_until_gone(about_box);

  HWND settings = open_settings_with_count(main, 2);  // waits for the title "Kelvorn"
  ASSERT_TRUE(settings) << "no settings dialog";
  EXPECT_TRUE(has_icon(settings));
  click(settings, IDCANCEL);
  wait_until_gone(settings);

  // Format with no disk: the box over the main dialog, moved off the screen's middle.
  SetWindowPos(main, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EnableWindow(GetDlgItem(main, res::IDC_FORMAT), TRUE);
  click(main, res::IDC_FORMAT);
  HWND box = wait_for_dialog(main, L"Kelvorn");
  ASSERT_TRUE(box) << "no message";
  EXPECT_EQ(box_text(box), "Please select Disk");
  EXPECT_TRUE(centred_over(box, main));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  wait_until_gone(box);
  click(main, IDCANCEL);
  dialog_thread.join();
}

// Size mode: the title, and Ctrl+A in a size box selects its text, so that
// what is typed next replaces it.
TEST(DialogsWin32, CtrlASelectsAllInEveryEditBox) {
  std::thread dialog_thread([&] {
    win32::CSettingsDlg dlg(0);
    dlg.load_sizes(sizes_request(2, 1044));
    dlg.run_modal();
  });
  HWND sizes = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(sizes) << "no size dialog";
  EXPECT_TRUE(has_icon(sizes));
  HWND size = GetDlgItem(sizes, res::kRowIds[0].size);
  SendMessageW(size, EM_SETSEL, 4, 4);  // the caret at the end, nothing selected
  select_all_and_type(size, L"32");
  EXPECT_EQ(text_of(sizes, res::kRowIds[0].size), "32");
  click(sizes, IDCANCEL);
  dialog_thread.join();

  std::thread plan_thread([&] {
    win32::CSettingsDlg dlg(1);
    dlg.run_modal();
  });
  HWND settings = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(settings) << "no settings dialog";
  HWND label = GetDlgItem(settings, res::kRowIds[0].label);
  SendMessageW(label, EM_SETSEL, 0, 0);
  select_all_and_type(label, L"BOOT");
  EXPECT_EQ(text_of(settings, res::kRowIds[0].label), "BOOT");
  click(settings, IDCANCEL);
  plan_thread.join();
}

// After "Show All" no disk is chosen when none is a likely stick: Format
// stays disabled until the user picks one.
TEST(DialogsWin32, ShowAllWithNoDiskChosenDisablesFormat) {
  OneDisk disks(0, 500ull << 30, false, "sda", {"ATA", "Big Disk", "", "\\\\.\\PhysicalDrive0"});
  MainOverList run(disks);
  const HWND main = run.main;
  ASSERT_TRUE(main) << "no main dialog";
  HWND format = GetDlgItem(main, res::IDC_FORMAT);
  EXPECT_FALSE(IsWindowEnabled(format));  // no stick
  click(main, res::IDC_SHOW_ALL);
  HWND question = wait_for_dialog(main, L"Kelvorn");
  ASSERT_TRUE(question) << "no question";
  PostMessageW(question, WM_COMMAND, IDYES, 0);
  wait_until_gone(question);
  for (int i = 0; i < 100 && list_entries(main).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(list_entries(main).size(), 1u);
  HWND list = GetDlgItem(main, res::IDC_DISK_LIST);
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_FALSE(IsWindowEnabled(format));
  SendMessageW(list, CB_SETCURSEL, 0, 0);
  SendMessageW(main, WM_COMMAND, MAKEWPARAM(res::IDC_DISK_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  EXPECT_TRUE(IsWindowEnabled(format));
}

// "Files..." opens the system's folder picker titled for its row, with a
// field for the path that takes a folder typed into it; Cancel keeps the row's folder.
TEST(DialogsWin32, FolderPickerWithPathFieldAndCancelKeepsTheFolder) {
  test::TempDir folder("dialogs-files");
  std::string kept;
  std::thread dialog_thread([&] {
    win32::CSettingsDlg dlg(1);
    dlg.m_nCount = 2;
    dlg.m_strContent[0] = folder.path();
    dlg.run_modal();
    kept = dlg.m_strContent[0];
  });
  HWND settings = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(settings) << "no settings dialog";
  const std::string shown = text_of(settings, res::kRowIds[0].content);
  EXPECT_NE(shown.find(", 0.00 MB"), std::string::npos) << shown;
  click(settings, res::kRowIds[0].files);
  HWND picker = wait_for_dialog(settings, L"Files for Partition 1");
  ASSERT_TRUE(picker) << "no folder picker";
  EXPECT_TRUE(FindWindowExW(picker, nullptr, L"Edit", nullptr) ||
              FindWindowExW(FindWindowExW(picker, nullptr, L"ComboBox", nullptr), nullptr, L"Edit", nullptr))
      << "no path field";
  picture(picker, "win32-folder-picker.png");
  PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
  wait_until_gone(picker);
  EXPECT_EQ(text_of(settings, res::kRowIds[0].content), shown);

  // A folder typed into the path field and taken with the picker's button:
  // one with a file another program holds, so that it cannot be read.
  test::TempDir other("dialogs-typed");
  const std::string small = other.path() + "\\small";
  ASSERT_TRUE(CreateDirectoryW(widen(small).c_str(), nullptr));
  HANDLE held = CreateFileW(widen(small + "\\held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  click(settings, res::kRowIds[0].files);
  picker = wait_for_dialog(settings, L"Files for Partition 1");
  ASSERT_TRUE(picker) << "no folder picker";
  HWND field = FindWindowExW(picker, nullptr, L"Edit", nullptr);
  ASSERT_TRUE(field);
  SetWindowTextW(field, widen(small).c_str());
  PostMessageW(picker, WM_COMMAND, IDOK, 0);
  wait_until_gone(picker);
  CloseHandle(held);
  EXPECT_EQ(text_of(settings, res::kRowIds[0].content), "small (cannot be read)");
  // The row shows its whole text, on the lines it has.
  HWND row = GetDlgItem(settings, res::kRowIds[0].content);
  RECT area{};
  GetClientRect(row, &area);
  RECT needed = area;
  HDC context = GetDC(row);
  HGDIOBJ old_font = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(row, WM_GETFONT, 0, 0)));
  DrawTextW(context, L"small (cannot be read)", -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(context, old_font);
  ReleaseDC(row, context);
  EXPECT_LE(needed.right, area.right);
  EXPECT_LE(needed.bottom, area.bottom);
  picture(settings, "win32-settings-files.png");

  click(settings, res::IDC_OK_BUTTON);
  dialog_thread.join();
  EXPECT_EQ(kept, small);
}

}  // namespace
}  // namespace kelvorn
