// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 dialogs under Wine, driven from outside through window messages as
// a user's clicks would arrive: the main dialog in image mode, "Settings..."
// edited and closed with OK, then "Format" with the warning answered Yes and
// every control disabled while it runs and the progress bar's text, emptied
// after; the settings dialog's label check on OK; a store that cannot be
// written; "Show All" and the list's caption.
// KELVORN_DIALOG_DIR, when set, names the (empty) image folder to use, so
// that the formatted image stays there for the checkers on the Linux side;
// KELVORN_SCREENSHOT_DIR, when set, receives pictures of the three dialogs.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <dbt.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/main_dlg.h"
#include "app/win32/settings_dlg.h"
#include "settings/win32/registry_settings_store.h"
#include "os/sparse_file.h"
#include "tests/support/answered.h"
#include "tests/support/stick_speed_device.h"
#include "base/win32/wide_text.h"
#include "disk/label_rules.h"
#include "res/resource.h"
#include "tests/app_win32/dialog_driver.h"
#include "tests/app_win32/window_picture.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

using namespace test;  // the dialog driver

TEST(DialogsWin32, SettingsAndFormatThroughWindowMessages) {
  test::TempDir temp("dialogs");
  const char* kept = std::getenv("KELVORN_DIALOG_DIR");
  const std::string folder = kept && *kept ? std::string(kept) : temp.path();
  const std::string image = folder + "\\disk0.img";
  std::filesystem::remove(image);
  ASSERT_TRUE(test::succeeded(create_sparse_file(image, 1ull << 30)));
  const DiskSource images = DiskSource::images(folder);

  const std::string application = "kelvorn-dialog-test-" + std::to_string(GetCurrentProcessId());
  RegistrySettingsStore store(application);
  std::thread dialog_thread([&] {
    win32::CMainDlg dlg(store, images);
    dlg.run(nullptr);
  });

  HWND main = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(main) << "no main dialog";
  HWND list = GetDlgItem(main, res::IDC_DISK_LIST);
  wchar_t entry[64] = {};
  SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageW(list, CB_GETCURSEL, 0, 0)),
               reinterpret_cast<LPARAM>(entry));
  EXPECT_EQ(narrow(entry), "Disk 0 (1.00 GB)");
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
  HWND settings = open_settings_with_count(main, 5);
  ASSERT_TRUE(settings) << "no settings dialog";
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
  EXPECT_EQ(warning_text.rfind("Disk 0 (1.00 GB)\n\nWARNING: All data on Disk 0 will be deleted!\n"
                               "Do you really want to format Disk 0 ?\n\n",
                               0),
            0u) << warning_text;
  EXPECT_NE(warning_text.find("disk0.img\n\nIt holds no partitions now.\n\n"
                              "After formatting:\n  1: FAT32 \"A\", "),
            std::string::npos)
      << warning_text;
  EXPECT_TRUE(no_is_default(warning));  // everything on the disk is lost: Enter answers No
  picture(warning, "win32-warning.png");
  PostMessageW(warning, WM_COMMAND, IDYES, 0);
  wait_until_gone(warning);
  // While the partitions are written every control shows disabled but the
  // status line and the progress bar, which tell of the run, and "Exit",
  // which reads "Cancel" then.
  const int operated[] = {res::IDC_DISK_LIST, res::IDC_SHOW_ALL, res::IDC_SETTINGS, res::IDC_FORMAT};
  bool seen_disabled = false;
  for (int i = 0; i < 2000 && !seen_disabled && !wait_for_dialog_now(main, L"Kelvorn"); ++i) {
    seen_disabled = IsWindowVisible(GetDlgItem(main, win32::kProgressBarId));
    for (int id : operated) seen_disabled = seen_disabled && !IsWindowEnabled(GetDlgItem(main, id));
    if (seen_disabled) {
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, res::IDC_STATUS)));
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, win32::kProgressBarId)));
      EXPECT_TRUE(IsWindowEnabled(main));
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, IDCANCEL)));
      EXPECT_EQ(text_of(main, IDCANCEL), "&Cancel");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(seen_disabled) << "the controls never showed disabled during the run";
  HWND done = nullptr;
  for (int i = 0; i < 6 && !done; ++i) done = wait_for_dialog(main, L"Kelvorn");  // the run takes its time
  ASSERT_TRUE(done) << "no message at the end of the run";
  // The success message, and the summary below it.
  EXPECT_EQ(box_text(done).rfind("USB Stick successfully formatted\n\nPartition 1: FAT32 \"A\", ", 0), 0u) << box_text(done);
  EXPECT_NE(box_text(done).find("\nTime taken: "), std::string::npos) << box_text(done);
  EXPECT_EQ(text_of(main, res::IDC_STATUS), "");
  // The run's progress bar, full, until the message is answered.
  HWND bar = GetDlgItem(main, win32::kProgressBarId);
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 1000);
  EXPECT_EQ(text_of(main, win32::kProgressBarId), "Partition 5 of 5");
  PostMessageW(done, WM_COMMAND, IDOK, 0);
  wait_until_gone(done);
  for (int i = 0; i < 100 && IsWindowVisible(bar); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(IsWindowVisible(bar));
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);  // emptied for the next run
  EXPECT_EQ(text_of(main, win32::kProgressBarId), "");
  for (int id : operated) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, id))) << id;
  EXPECT_EQ(text_of(main, IDCANCEL), "E&xit");

  click(main, IDCANCEL);  // Exit
  dialog_thread.join();
  std::wstring key = widen("software\\" + application);
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}


// A run on a slow disk shows the bytes done, the speed and the time left on
// the status line's second line; "Cancel" (what "Exit" reads then) stops it
// at its next safe point, and the box says what state the disk is in.
TEST(DialogsWin32, ARunShowsTimeLeftAndCancelStopsIt) {
  test::TempDir temp("dialogs-cancel");
  ASSERT_TRUE(test::succeeded(create_sparse_file(temp.path() + "\\disk0.img", 1ull << 30)));
  const DiskSource images = DiskSource::images(temp.path());
  const DiskSource slow([&images](int n, bool write) -> std::unique_ptr<DiskDevice> {
    std::unique_ptr<DiskDevice> device = images.open(n, write).value_or(nullptr);
    if (!device) return device;
    return std::make_unique<test::StickSpeedDevice>(std::move(device), std::chrono::milliseconds(4));
  });
  MemorySettingsStore store;
  std::thread dialog_thread([&] {
    win32::CMainDlg dlg(store, slow);
    dlg.run(nullptr);
  });
  HWND main = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(main) << "no main dialog";
  click(main, res::IDC_FORMAT);
  HWND warning = wait_for_dialog(main, L"Kelvorn");
  ASSERT_TRUE(warning) << "no warning";
  PostMessageW(warning, WM_COMMAND, IDYES, 0);
  wait_until_gone(warning);
  std::string status;
  for (int i = 0; i < 3000; ++i) {
    status = text_of(main, res::IDC_STATUS);
    if (status.size() > 5 && status.compare(status.size() - 5, 5, " left") == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(status.find(" MB/s, "), std::string::npos) << status;
  EXPECT_EQ(status.rfind("Formatting Partition ", 0), 0u) << status;
  picture(main, "win32-main-during-run.png");
  click(main, IDCANCEL);
  HWND done = nullptr;
  for (int i = 0; i < 6 && !done; ++i) done = wait_for_dialog(main, L"Kelvorn");
  ASSERT_TRUE(done) << "no message at the end of the run";
  EXPECT_EQ(box_text(done).rfind("Format cancelled. ", 0), 0u) << box_text(done);
  EXPECT_NE(box_text(done).find(": format the stick again."), std::string::npos) << box_text(done);
  PostMessageW(done, WM_COMMAND, IDOK, 0);
  wait_until_gone(done);
  for (int i = 0; i < 100 && text_of(main, IDCANCEL) != "E&xit"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(text_of(main, IDCANCEL), "E&xit");
  click(main, IDCANCEL);  // Exit
  dialog_thread.join();
}

// The width of `text` in control `id`'s font, and the control's own width.
LONG text_width(HWND dialog, int id, const std::wstring& text) {
  HWND control = GetDlgItem(dialog, id);
  HDC context = GetDC(control);
  HGDIOBJ before = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(context, before);
  ReleaseDC(control, context);
  return extent.cx;
}

LONG control_width(HWND dialog, int id) {
  RECT place{};
  GetClientRect(GetDlgItem(dialog, id), &place);
  return place.right - place.left;
}

// Size mode: each row's exact size, the last row's rest (greyed: it takes no
// typing) and the totals line, which follow the typing before the box is left.
TEST(DialogsWin32, SizeModeShowsExactSizesAndTotalsAsTheUserTypes) {
  std::thread dialog_thread([&] {
    win32::CSettingsDlg dlg(0);
    dlg.load_sizes(sizes_request(4, 522));  // 16 GiB: 2088 cylinders
    dlg.run_modal();
  });
  HWND settings = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(settings) << "no settings dialog";
  EXPECT_EQ(text_of(settings, res::IDC_TOTALS), "2088 Cylinders, 1 Cylinder = 7.84 MB");
  EXPECT_EQ(text_of(settings, res::IDC_NOTE), "12.00 GB of 15.99 GB entered, the rest (4.00 GB) to Partition 4");
  EXPECT_EQ(text_of(settings, res::kRowIds[0].mb), "4.00 GB");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(settings, res::kRowIds[3].size)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(settings, res::kRowIds[2].size)));
  SetDlgItemTextW(settings, res::kRowIds[0].size, L"4");
  EXPECT_EQ(text_of(settings, res::kRowIds[0].mb), "! 31.38 MB");
  EXPECT_EQ(text_of(settings, res::kRowIds[3].size), "1040");
  EXPECT_EQ(text_of(settings, res::IDC_NOTE), "8.03 GB of 15.99 GB entered, the rest (7.97 GB) to Partition 4");
  // Nothing is cut off: the heading and the line above the buttons hold their longest texts.
  EXPECT_LE(text_width(settings, res::IDC_TOTALS, L"2147483647 Cylinders, 1 Cylinder = 1024.00 GB"),
            control_width(settings, res::IDC_TOTALS));
  EXPECT_LE(text_width(settings, res::IDC_NOTE, L"1024.00 GB of 1024.00 GB entered, the rest (1024.00 GB) to Partition 8"),
            control_width(settings, res::IDC_NOTE));
  SetDlgItemTextW(settings, res::kRowIds[0].size, L"100");
  picture(settings, "win32-settings-size-mode.png");
  click(settings, IDCANCEL);
  dialog_thread.join();
}

// The main dialog over a stick with a long name: the line under the list
// spells it out, and the open list is wide enough for every entry.
TEST(DialogsWin32, LongDiskIdentitiesShowWhole) {
  OneDisk disks(1, 16ull << 30, true, "sdb", {"SanDisk", "Ultra Fit USB 3.1 Flash Drive", "", "\\\\.\\PhysicalDrive1"});
  MainOverList run(disks);
  const HWND main = run.main;
  ASSERT_TRUE(main) << "no main dialog";
  EXPECT_EQ(text_of(main, win32::kIdentityId), "SanDisk Ultra Fit USB 3.1 Flash Drive, \\\\.\\PhysicalDrive1");
  HWND list = GetDlgItem(main, res::IDC_DISK_LIST);
  RECT closed;
  GetWindowRect(list, &closed);
  EXPECT_GT(SendMessageW(list, CB_GETDROPPEDWIDTH, 0, 0), closed.right - closed.left);
  picture(main, "win32-main-long-identity.png");
}

// A label its file system cannot take is marked as it is typed, with the Qt
// dialog's reason above the buttons; OK is disabled and Enter does nothing,
// and OK, were it pressed, refuses it. A good label again: Enter presses OK.
// Tab goes from a label to its "Files..." button and on to the next row.
TEST(DialogsWin32, SettingsCheckLabelsAsTypedAndEnterPressesOk) {
  bool accepted = true;
  std::thread dialog_thread([&] {
    win32::CSettingsDlg dlg(1);
    accepted = dlg.run_modal();
  });
  HWND settings = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(settings) << "no settings dialog";
  const HWND label = GetDlgItem(settings, res::kRowIds[0].label);
  EXPECT_EQ(GetNextDlgTabItem(settings, label, FALSE), GetDlgItem(settings, res::kRowIds[0].files));
  EXPECT_EQ(GetNextDlgTabItem(settings, GetDlgItem(settings, res::kRowIds[0].files), FALSE),
            GetDlgItem(settings, res::kRowIds[1].type));
  const std::string reason =
      "Label of Partition 1 is not valid: a FAT32 label has none of \" * + , . / : ; < = > ? [ \\ ] |";
  // The box's colours as the dialog gives them: tinted while marked.
  auto background = [&] {
    HDC context = GetDC(label);
    SendMessageW(settings, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(context), reinterpret_cast<LPARAM>(label));
    const COLORREF colour = GetBkColor(context);
    ReleaseDC(label, context);
    return colour;
  };
  const COLORREF plain = background();
  SetDlgItemTextW(settings, res::kRowIds[0].label, L"a/b");
  EXPECT_EQ(background(), RGB(255, 228, 228));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(settings, res::IDC_OK_BUTTON)));
  EXPECT_EQ(text_of(settings, res::IDC_NOTE), reason);
  picture(settings, "win32-settings-label-marked.png");
  {
    // Every label's reason shows whole on the line's two lines.
    HWND note = GetDlgItem(settings, res::IDC_NOTE);
    HDC context = GetDC(note);
    HGDIOBJ before = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(note, WM_GETFONT, 0, 0)));
    RECT room{};
    GetClientRect(note, &room);
    for (int problem = static_cast<int>(LabelProblem::Fat32TooLong);
         problem <= static_cast<int>(LabelProblem::ExfatForbidden); ++problem) {
      const std::wstring reason = widen(label_problem_text(7, static_cast<LabelProblem>(problem)));
      RECT needed = room;
      DrawTextW(context, reason.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      EXPECT_LE(needed.bottom - needed.top, room.bottom - room.top) << narrow(reason);
    }
    SelectObject(context, before);
    ReleaseDC(note, context);
  }
  SendMessageW(settings, WM_COMMAND, IDOK, 0);  // Enter
  EXPECT_FALSE(wait_for_dialog_now(settings, L"Kelvorn"));
  click(settings, res::IDC_OK_BUTTON);
  HWND box = wait_for_dialog(settings, L"Kelvorn");
  ASSERT_TRUE(box) << "no message";
  EXPECT_EQ(box_text(box), reason);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  wait_until_gone(box);
  EXPECT_TRUE(IsWindowVisible(settings));
  SetDlgItemTextW(settings, res::kRowIds[0].label, L"DATA");
  EXPECT_EQ(background(), plain);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(settings, res::IDC_OK_BUTTON)));
  EXPECT_EQ(text_of(settings, res::IDC_NOTE), "");
  PostMessageW(settings, WM_COMMAND, IDOK, 0);  // Enter
  dialog_thread.join();
  EXPECT_TRUE(accepted);
}

// Plan mode shows "Files..." on the shown rows and the capacity check box,
// whose state OK reads back.
TEST(DialogsWin32, SettingsShowFilesAndTakeTheCapacityBox) {
  bool accepted = false;
  bool capacity_check = true;
  std::thread dialog_thread([&] {
    win32::CSettingsDlg dlg(1);
    dlg.m_nCount = 2;
    accepted = dlg.run_modal();
    capacity_check = dlg.m_bCapacityCheck;
  });
  HWND settings = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(settings) << "no settings dialog";
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(IsWindowVisible(GetDlgItem(settings, res::kRowIds[r].files)) != FALSE, r < 2) << r;
    EXPECT_EQ(text_of(settings, res::kRowIds[r].content), "") << r;
  }
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(settings, res::IDC_CAPACITY_CHECK)));
  EXPECT_EQ(IsDlgButtonChecked(settings, res::IDC_CAPACITY_CHECK), BST_CHECKED);
  SendDlgItemMessageW(settings, res::IDC_CAPACITY_CHECK, BM_SETCHECK, BST_UNCHECKED, 0);
  click(settings, res::IDC_OK_BUTTON);
  dialog_thread.join();
  EXPECT_TRUE(accepted);
  EXPECT_FALSE(capacity_check);
}

// A plan the store cannot take is reported and not taken; the list follows a
// disk that arrives and enables Format, which an empty list disabled; "Show
// All" renames the list's caption and becomes "Removable Only", which brings
// the removable-only list back; a fixed disk's warning has No as its default button.
TEST(DialogsWin32, StoreFailureLiveListShowAllAndFixedDiskWarning) {
  test::TempDir folder("dialogs-store");
  const DiskSource images = DiskSource::images(folder.path());
  ASSERT_TRUE(test::succeeded(create_sparse_file(folder.path() + "\\disk1.fixed.img", 1ull << 30)));
  test::MemorySettingsStore store;
  store.refusal = "HKEY_CURRENT_USER\\software\\kelvorn: Access denied";
  int count_after = 0;
  std::thread dialog_thread([&] {
    win32::CMainDlg dlg(store, images);
    dlg.run(nullptr);
    count_after = dlg.plan.count;
  });
  HWND main = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(main) << "no main dialog";
  HWND settings = open_settings_with_count(main, 2);
  ASSERT_TRUE(settings) << "no settings dialog";
  click(settings, res::IDC_OK_BUTTON);
  wait_until_gone(settings);
  HWND box = wait_for_dialog(main, L"Kelvorn");
  ASSERT_TRUE(box) << "no message about the store";
  EXPECT_EQ(box_text(box), "can't store the plan in HKEY_CURRENT_USER\\software\\kelvorn: Access denied");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  wait_until_gone(box);

  // No stick: Format is disabled and the line under the list says what to do.
  EXPECT_TRUE(list_entries(main).empty());
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(main, res::IDC_FORMAT)));
  EXPECT_EQ(text_of(main, win32::kIdentityId), "No USB stick found: plug one in, or Show All to list every disk");
  ASSERT_TRUE(test::succeeded(create_sparse_file(folder.path() + "\\disk2.img", 1ull << 30)));
  SendMessageW(main, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
  EXPECT_EQ(list_entries(main), std::vector<std::string>{"Disk 2 (1.00 GB)"});
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, res::IDC_FORMAT)));

  click(main, res::IDC_SHOW_ALL);
  HWND question = wait_for_dialog(main, L"Kelvorn");
  ASSERT_TRUE(question) << "no question";
  PostMessageW(question, WM_COMMAND, IDYES, 0);
  wait_until_gone(question);
  // The button stays, as the way back to the removable disks.
  for (int i = 0; i < 100 && text_of(main, res::IDC_SHOW_ALL) != "&Removable Only"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(text_of(main, res::IDC_SHOW_ALL), "&Removable Only");
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, res::IDC_SHOW_ALL)));
  EXPECT_LT(text_width(main, res::IDC_SHOW_ALL, L"Removable Only") + 2 * GetSystemMetrics(SM_CXEDGE),
            control_width(main, res::IDC_SHOW_ALL));  // its text shows whole
  EXPECT_TRUE(FindWindowExW(main, nullptr, L"Static", L"Select Disk:"));
  EXPECT_FALSE(FindWindowExW(main, nullptr, L"Static", L"Select USB Stick:"));
  EXPECT_EQ(list_entries(main), (std::vector<std::string>{"Disk 1 (1.00 GB) - fixed", "Disk 2 (1.00 GB)"}));

  // Show All chooses no fixed disk by itself: the user picks disk 1.
  HWND disks = GetDlgItem(main, res::IDC_DISK_LIST);
  SendMessageW(disks, CB_SETCURSEL, 0, 0);
  SendMessageW(main, WM_COMMAND, MAKEWPARAM(res::IDC_DISK_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(disks));
  click(main, res::IDC_FORMAT);
  HWND warning = wait_for_dialog(main, L"Kelvorn");
  ASSERT_TRUE(warning) << "no warning";
  EXPECT_NE(box_text(warning).find("This disk is not removable"), std::string::npos) << box_text(warning);
  // Enter answers No: that button is the default one.
  EXPECT_TRUE(no_is_default(warning));
  PostMessageW(warning, WM_COMMAND, IDNO, 0);
  wait_until_gone(warning);

  // "Removable Only" brings the removable-only list back without a question.
  click(main, res::IDC_SHOW_ALL);
  for (int i = 0; i < 100 && text_of(main, res::IDC_SHOW_ALL) != "&Show All"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(list_entries(main), std::vector<std::string>{"Disk 2 (1.00 GB)"});
  EXPECT_TRUE(FindWindowExW(main, nullptr, L"Static", L"Select USB Stick:"));

  click(main, IDCANCEL);
  dialog_thread.join();
  EXPECT_EQ(count_after, 4);
}

}  // namespace
}  // namespace kelvorn
