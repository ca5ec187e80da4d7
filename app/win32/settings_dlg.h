// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog on Windows (template 9). Plan mode edits the partition
// plan: the number of partitions, each one's file system and label, and
// "Enter different sizes". Size mode, opened by Format, takes each
// partition's size in cylinders (shown also in MB); the sizes must add up to
// the total the dialog opened with.
#pragma once

#include <string>

#include "app/win32/dialog_window.h"
#include "job/plan.h"
#include "job/size_rules.h"

namespace kelvorn::win32 {

class CSettingsDlg : public DialogWindow {
 public:
  // mode 1: plan mode; 0: size mode.
  explicit CSettingsDlg(int mode);

  // Set by the caller before the dialog runs, read back after OK.
  bool m_bPlanMode;
  int m_nTotalCylinders = 0;
  int m_nBytesPerCylinder = 0;
  int m_nCount = 4;
  int m_nType[8];
  std::string m_strLabel[8];
  int m_nSize[8];
  int m_bDifferentSizes = 0;

  // Moves the members into the controls (false) or reads them back (true);
  // false when a control holds what its member cannot take (the user has been told).
  bool UpdateData(bool save_and_validate);

 protected:
  void on_init() override;
  bool on_command(int id, int notification) override;

 private:
  void ShowRows();
  void OnSelchangeCount();
  void OnDifferentSizes();
  void OnDefault();
  // Leaving the size box of row `edited`: the last row takes the rest, and
  // each wrong entry is shown once, naming its partition.
  void OnKillfocusSize(int edited);
  void OnOkButton();

  void set_defaults();
  int last_row() const { return m_nCount - 1; }
  void show_row_megabytes(int row);
  void show_size_warning(const SizeWarning& warning);
  // Puts the focus on a control and selects its text.
  void focus_text(int id);

  bool in_killfocus_ = false;
};

// A whole number as the size boxes take it: blanks around an optional sign and
// decimal digits, within 32 bits. False for anything else.
bool parse_whole_number(const std::string& text, int* value);

}  // namespace kelvorn::win32
