// SPDX-License-Identifier: GPL-3.0-or-later
// The buttons' texts with their mnemonics (Alt + the underlined letter), one
// table per dialog so that no two buttons of a dialog share a letter. Both
// front ends put them on their buttons when the dialog is made.
#pragma once

#include "res/resource.h"
#include "ui/main_presenter.h"

namespace kelvorn {

struct ButtonText {
  int id;
  const char* text;
};

inline constexpr int kCancelButtonId = 2;  // "Exit", "Cancel" (IDCANCEL)

inline constexpr ButtonText kMainButtonTexts[] = {
    {res::IDC_SHOW_ALL, kShowAllText},
    {res::IDC_FORMAT, "&Format"},
    {res::IDC_SETTINGS, "Se&ttings..."},
    {res::IDC_CHECK_CAPACITY, "&Check capacity..."},
    {kCancelButtonId, "E&xit"},
};

// The "Files..." buttons, one per row, are reached by Tab: eight of them could
// not have a letter each.
inline constexpr ButtonText kSettingsButtonTexts[] = {
    {res::IDC_DIFFERENT_SIZES, "Enter different &sizes"},
    {res::IDC_CAPACITY_CHECK, "Check the &real capacity of sticks first"},
    {res::IDC_ALIGN, "&Align partitions to 1 MB"},
    {res::IDC_DEFAULT, "&Default"},
    {res::IDC_OK_BUTTON, "&OK"},
    {kCancelButtonId, "&Cancel"},
};

}  // namespace kelvorn
