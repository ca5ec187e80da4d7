// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog. Plan mode edits the partition plan: the number of
// partitions, each one's file system and label, and "Enter different sizes".
// Size mode, opened by Format, takes each partition's size in cylinders (shown
// also in MB); the sizes must add up to the total the dialog opened with.
#pragma once

#include <QString>

#include "app/template_dialog.h"
#include "job/size_rules.h"

namespace kelvorn {

class CSettingsDlg : public TemplateDialog {
  Q_OBJECT

 public:
  // mode 1: plan mode; 0: size mode.
  explicit CSettingsDlg(int mode, QWidget* parent = nullptr);

  // Set by the caller before the dialog runs, read back after OK.
  bool m_bPlanMode;
  int m_nTotalCylinders = 0;
  int m_nBytesPerCylinder = 0;
  int m_nCount = 4;
  int m_nType[8];
  QString m_strLabel[8];
  int m_nSize[8];
  int m_bDifferentSizes = 0;

  // Moves the members into the controls (false) or reads them back (true);
  // false when a control holds what its member cannot take (the user has been told).
  bool UpdateData(bool save_and_validate);

 protected:
  void OnInitDialog() override;
  void OnOK() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowRows();
  void OnSelchangeCount();
  void OnDifferentSizes();
  void OnDefault();
  // Leaving the size box of row `edited`: the last row takes the rest, and
  // each wrong entry is shown once, naming its partition.
  void OnKillfocusSize(int edited);
  void OnOkButton();

  // Every visible row's label is one its file system can take; otherwise the
  // rule's message is shown and the first such label is selected.
  bool LabelsFit();
  void set_defaults();
  int last_row() const { return m_nCount - 1; }
  long long row_megabytes(int row) const;
  void show_row_megabytes(int row);
  int size_row(const QObject* box) const;  // -1 when `box` is no size box
  void show_size_warning(const SizeWarning& warning);

  bool in_killfocus_ = false;
};

}  // namespace kelvorn
