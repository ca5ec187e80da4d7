// SPDX-License-Identifier: GPL-3.0-or-later
// Driving the Win32 dialogs from outside, as a user's clicks and keys would
// arrive: finding a dialog by its owner and title, clicking, reading texts,
// and the main and settings dialogs on threads of their own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "job/disk_list.h"
#include "job/job_host.h"
#include "tests/support/memory_settings_store.h"
#include "ui/disk_list_source.h"

namespace kelvorn::test {

// The visible dialog of this process with this owner and caption, or null.
HWND wait_for_dialog_now(HWND owner, const std::wstring& caption);
// The same, waited for up to 20 s.
HWND wait_for_dialog(HWND owner, const std::wstring& caption);
void wait_until_gone(HWND window);

// A click as the button sends it; posted, since it may open a modal loop.
void click(HWND dialog, int id);
std::string text_of(HWND dialog, int id);
// The text of a message box (its static text control has id 0xFFFF).
std::string box_text(HWND box);
// Whether Enter answers No in this Yes / No box: No is its default button.
bool no_is_default(HWND box);

// "Settings..." of the main dialog, and the count chosen there; the settings
// dialog, or null when it did not open.
HWND open_settings_with_count(HWND main, int count);
// The texts of the main dialog's disk list.
std::vector<std::string> list_entries(HWND main);

// The window that has the keyboard focus in the thread of `dialog`.
HWND focus_in(HWND dialog);
bool has_icon(HWND dialog);
// Whether `box` lies centred over `owner` (to a pixel of rounding).
bool centred_over(HWND box, HWND owner);
// Ctrl+A in an edit box, as the keyboard sends it (character 1), then `typed`.
void select_all_and_type(HWND edit, const std::wstring& typed);

// A list of one disk.
struct OneDisk : DiskListSource {
  OneDisk(int number, std::uint64_t size, bool removable, const std::string& kernel_name, DiskIdentity identity);
  std::vector<DiskListEntry> disks() override { return {entry}; }
  DiskListEntry entry;
};

// The main dialog over `listed` (and a store in memory) on a thread of its
// own; `main` is its window, null when it did not open. Ended with "Exit".
struct MainOverList {
  explicit MainOverList(DiskListSource& listed);
  ~MainOverList();
  MemorySettingsStore store;
  std::thread thread;
  HWND main;
};

// A size mode's request: `count` partitions of `cylinders` each, 8225280 bytes to the cylinder.
SizesRequest sizes_request(int count, int cylinders);

// A picture of the dialog into KELVORN_SCREENSHOT_DIR, when that is set.
void picture(HWND dialog, const std::string& name);

}  // namespace kelvorn::test
