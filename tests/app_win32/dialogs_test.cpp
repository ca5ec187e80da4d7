// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 dialogs under Wine, driven from outside through window messages as
// a user's clicks would arrive: the main dialog in image mode, "Settings..."
// edited and closed with OK, then "Format" with the warning answered Yes and
// every control disabled while it runs and the progress bar's text, emptied
// after; the settings dialog's label check on OK; a store that cannot be
// written; "Show All" and the list's caption, and Format while no disk is
// chosen; titles and icons, the first focus, boxes over their owner, Ctrl+A,
// and the folder picker.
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
#include "base/win32/wide_text.h"
#include "res/resource.h"
#include "tests/app_win32/window_picture.h"
#include "tests/support/memory_settings_store.h"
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
  // Only this program's windows: the other dialog tests may run beside it.
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && std::wstring(class_name) == L"#32770" && IsWindowVisible(window) &&
      GetWindow(window, GW_OWNER) == found->owner && caption == found->caption) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

// The visible dialog with this owner and caption, or null.
HWND wait_for_dialog_now(HWND owner, const std::wstring& caption) {
  Found found{owner, caption};
  EnumWindows(&match_window, reinterpret_cast<LPARAM>(&found));
  return found.window;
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

// Whether Enter answers No in this Yes / No box: No is its default button.
bool no_is_default(HWND box) {
  auto style = [&](int id) { return GetWindowLongW(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK; };
  return style(IDNO) == BS_DEFPUSHBUTTON && style(IDYES) == BS_PUSHBUTTON;
}

// "Settings..." of the main dialog, and the count chosen there; the settings
// dialog, or null when it did not open.
HWND open_settings_with_count(HWND main, int count) {
  click(main, res::IDC_SETTINGS);
  HWND settings = wait_for_dialog(main, L"Kelvorn");
  if (!settings) return nullptr;
  SendDlgItemMessageW(settings, res::IDC_COUNT, CB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
  SendMessageW(settings, WM_COMMAND, MAKEWPARAM(res::IDC_COUNT, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(settings, res::IDC_COUNT)));
  return settings;
}

// The texts of the main dialog's disk list.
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

// The window that has the keyboard focus in the thread of `dialog`.
HWND focus_in(HWND dialog) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
  return info.hwndFocus;
}

bool has_icon(HWND dialog) {
  return SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0) != 0 && SendMessageW(dialog, WM_GETICON, ICON_BIG, 0) != 0;
}

// Whether `box` lies centred over `owner` (to a pixel of rounding).
bool centred_over(HWND box, HWND owner) {
  RECT b{}, o{};
  GetWindowRect(box, &b);
  GetWindowRect(owner, &o);
  return std::abs((b.left + b.right) - (o.left + o.right)) <= 2 && std::abs((b.top + b.bottom) - (o.top + o.bottom)) <= 2;
}

// Ctrl+A in an edit box, as the keyboard sends it (character 1), then `typed`.
void select_all_and_type(HWND edit, const std::wstring& typed) {
  SendMessageW(edit, WM_CHAR, 1, 0);
  for (wchar_t c : typed) SendMessageW(edit, WM_CHAR, c, 0);
}

// A list of one disk.
struct OneDisk : DiskListSource {
  OneDisk(int number, std::uint64_t size, bool removable, const std::string& kernel_name, DiskIdentity identity) {
    entry.drive_number = number;
    entry.disk_size = size;
    entry.removable = removable;
    entry.kernel_name = kernel_name;
    entry.identity = std::move(identity);
    entry.text = disk_entry_text(number, size, entry.identity, removable);
  }
  std::vector<DiskListEntry> disks() override { return {entry}; }
  DiskListEntry entry;
};

// The main dialog over `listed` (and a store in memory) on a thread of its
// own; `main` is its window, null when it did not open. Ended with "Exit".
struct MainOverList {
  explicit MainOverList(DiskListSource& listed)
      : thread([this, &listed] {
          win32::CMainDlg dlg(store, DiskSource(), &listed);
          dlg.run(nullptr);
        }),
        main(wait_for_dialog(nullptr, L"Kelvorn")) {}
  ~MainOverList() {
    if (!main) {
      thread.detach();
      return;
    }
    click(main, IDCANCEL);
    thread.join();
  }
  test::MemorySettingsStore store;
  std::thread thread;
  HWND main;
};

// A size mode's request: `count` partitions of `cylinders` each, 8225280 bytes to the cylinder.
SizesRequest sizes_request(int count, int cylinders) {
  SizesRequest request;
  const PartitionPlan defaults;
  request.count = count;
  request.bytes_per_cylinder = 8225280;  // 255 heads and 63 sectors
  for (int r = 0; r < kMaxPartitions; ++r) {
    request.types[r] = defaults.types[r];
    request.labels[r] = defaults.labels[r];
    request.sizes[r] = r < count ? cylinders : 0;
  }
  return request;
}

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
  EXPECT_EQ(warning_text.rfind("WARNING: All data on Disk 0 will be deleted!\r\nDo you really want to format Disk 0 ?\r\n\r\n", 0),
            0u) << warning_text;
  EXPECT_NE(warning_text.find("disk0.img\r\n\r\nDisk: 1024.0 MB\r\n\r\nIt holds no partitions now.\r\n\r\n"
                              "After formatting:\r\n  1: FAT32 \"A\", "),
            std::string::npos)
      << warning_text;
  EXPECT_TRUE(no_is_default(warning));  // everything on the disk is lost: Enter answers No
  picture(warning, "win32-warning.png");
  PostMessageW(warning, WM_COMMAND, IDYES, 0);
  wait_until_gone(warning);
  // While the partitions are written every control shows disabled but the
  // status line and the progress bar, which tell of the run.
  const int operated[] = {res::IDC_DISK_LIST, res::IDC_SHOW_ALL, res::IDC_SETTINGS, res::IDC_FORMAT, IDCANCEL};
  bool seen_disabled = false;
  for (int i = 0; i < 2000 && !seen_disabled && !wait_for_dialog_now(main, L"Kelvorn"); ++i) {
    seen_disabled = IsWindowVisible(GetDlgItem(main, win32::kProgressBarId));
    for (int id : operated) seen_disabled = seen_disabled && !IsWindowEnabled(GetDlgItem(main, id));
    if (seen_disabled) {
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, res::IDC_STATUS)));
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, win32::kProgressBarId)));
      EXPECT_TRUE(IsWindowEnabled(main));
      if (const char* shots = std::getenv("KELVORN_SCREENSHOT_DIR"); shots && *shots) {
        test::save_window_picture(main, std::string(shots) + "\\win32-main-during-run.png");
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(seen_disabled) << "the controls never showed disabled during the run";
  HWND done = nullptr;
  for (int i = 0; i < 6 && !done; ++i) done = wait_for_dialog(main, L"Kelvorn");  // the run takes its time
  ASSERT_TRUE(done) << "no message at the end of the run";
  EXPECT_EQ(box_text(done), "USB Stick successfully formatted");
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

  click(main, IDCANCEL);  // Exit
  dialog_thread.join();
  std::wstring key = widen("software\\" + application);
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

// Size mode: each row's exact size and the totals line, which follow the
// typing before the box is left.
TEST(DialogsWin32, SizeModeShowsExactSizesAndTotalsAsTheUserTypes) {
  std::thread dialog_thread([&] {
    win32::CSettingsDlg dlg(0);
    dlg.load_sizes(sizes_request(4, 522));  // 16 GiB: 2088 cylinders
    dlg.run_modal();
  });
  HWND settings = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(settings) << "no settings dialog";
  EXPECT_EQ(text_of(settings, res::IDC_TOTALS), "2088 Cylinders, 1 Cylinder = 7 MB");
  EXPECT_EQ(text_of(settings, res::IDC_SIZES_SUMMARY), "1 Cylinder = 7.84 MB, disk 15.9 GB, 0.0 MB left");
  EXPECT_EQ(text_of(settings, res::kRowIds[0].mb), "4094.6 MB");
  SetDlgItemTextW(settings, res::kRowIds[0].size, L"4");
  EXPECT_EQ(text_of(settings, res::kRowIds[0].mb), "! 31.3 MB");
  EXPECT_EQ(text_of(settings, res::IDC_SIZES_SUMMARY), "1 Cylinder = 7.84 MB, disk 15.9 GB, 4063.3 MB left");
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

// OK refuses a label its file system cannot take, with the Qt dialog's
// message, and the dialog stays open.
TEST(DialogsWin32, SettingsOkRefusesABadFat32Label) {
  bool accepted = true;
  std::thread dialog_thread([&] {
    win32::CSettingsDlg dlg(1);
    accepted = dlg.run_modal();
  });
  HWND settings = wait_for_dialog(nullptr, L"Kelvorn");
  ASSERT_TRUE(settings) << "no settings dialog";
  SetDlgItemTextW(settings, res::kRowIds[0].label, L"a/b");
  click(settings, res::IDC_OK_BUTTON);
  HWND box = wait_for_dialog(settings, L"Kelvorn");
  ASSERT_TRUE(box) << "no message";
  EXPECT_EQ(box_text(box),
            "Label of Partition 1 is not valid: a FAT32 label has none of \" * + , . / : ; < = > ? [ \\ ] |");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  wait_until_gone(box);
  EXPECT_TRUE(IsWindowVisible(settings));
  click(settings, IDCANCEL);
  dialog_thread.join();
  EXPECT_FALSE(accepted);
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
  std::string error;
  ASSERT_TRUE(create_sparse_file(folder.path() + "\\disk1.fixed.img", 1ull << 30, &error)) << error;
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
  EXPECT_EQ(text_of(main, win32::kIdentityId), "No USB stick found: plug one in");
  ASSERT_TRUE(create_sparse_file(folder.path() + "\\disk2.img", 1ull << 30, &error)) << error;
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
  EXPECT_TRUE(FindWindowExW(main, nullptr, L"Static", L"Select Disk:"));
  EXPECT_FALSE(FindWindowExW(main, nullptr, L"Static", L"Select USB Stick:"));
  EXPECT_EQ(list_entries(main), (std::vector<std::string>{"Disk 1 (1.00 GB) - fixed", "Disk 2 (1.00 GB)"}));

  click(main, res::IDC_FORMAT);  // disk 1, the first under 33 GiB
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
  EXPECT_NE(shown.find(", 0 B"), std::string::npos) << shown;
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
