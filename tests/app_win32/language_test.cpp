// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 dialogs in the user's language (run under Wine with
// LANG=de_DE.UTF-8 and with LANG=C): the string table of the user's language
// gives the main dialog's captions and buttons, its list and its boxes; in
// English every text is as it always was.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "app/win32/main_dlg.h"
#include "res/resource.h"
#include "tests/app_win32/dialog_driver.h"

namespace kelvorn {
namespace {

using namespace test;  // the dialog driver

TEST(LanguageWin32, TheMainDialogInTheUsersLanguage) {
  const bool german = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN;
  // Wine takes the language from LANG where the system has that locale (Debian's locales-all).
  const char* lang = std::getenv("LANG");
  if (lang && std::string(lang).rfind("de_", 0) == 0) ASSERT_TRUE(german) << "LANG=" << lang << " but not German";
  OneDisk listed(1, 1ull << 30, true, "sdb", {"SanDisk", "Ultra", "SN1", "/dev/sdb"});
  MainOverList dialog(listed);
  ASSERT_TRUE(dialog.main) << "no main dialog";
  HWND main = dialog.main;
  EXPECT_EQ(text_of(main, res::IDC_FORMAT), german ? "&Formatieren" : "&Format");
  EXPECT_EQ(text_of(main, IDCANCEL), german ? "&Beenden" : "E&xit");
  EXPECT_TRUE(FindWindowExW(main, nullptr, L"Static", german ? L"USB-Stick:" : L"Select USB Stick:"));
  EXPECT_EQ(list_entries(main), std::vector<std::string>{german ? "Datentr\u00e4ger 1 (1.00 GB) - SanDisk Ultra, /dev/sdb"
                                                                 : "Disk 1 (1.00 GB) - SanDisk Ultra, /dev/sdb"});
  if (german) picture(main, "win32-main-dialog-german.png");
  click(main, res::IDC_SHOW_ALL);
  HWND question = wait_for_dialog(main, L"Kelvorn");
  ASSERT_TRUE(question) << "no question";
  EXPECT_EQ(box_text(question), german ? "Die Liste zeigt nur Wechseldatentr\u00e4ger.\n\n"
                                         "Wollen Sie wirklich alle Datentr\u00e4ger anzeigen?"
                                       : "Only removable disks are shown in the list.\n\n"
                                         "Do you really want to list all disks ?");
  PostMessageW(question, WM_COMMAND, IDNO, 0);
  wait_until_gone(question);
  HWND settings = open_settings_with_count(main, 4);
  ASSERT_TRUE(settings) << "no settings dialog";
  EXPECT_EQ(text_of(settings, res::IDC_DEFAULT), german ? "&Standard" : "&Default");
  EXPECT_EQ(text_of(settings, res::kRowIds[0].files), german ? "Dateien..." : "Files...");
  if (german) picture(settings, "win32-settings-german.png");
  click(settings, IDCANCEL);
  wait_until_gone(settings);
}

}  // namespace
}  // namespace kelvorn
