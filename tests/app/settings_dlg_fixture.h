// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog's test fixture: a dialog loaded as its callers load it,
// and the clicks and reads the tests drive it with.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/settings_dlg.h"
#include "res/resource.h"
#include "tests/app/app_test_support.h"

namespace kelvorn::test {
using res::kRowIds;

constexpr int kBytesPerCylinder = 8225280;  // 255 heads, 63 sectors of 512 bytes

class SettingsDlgTest : public ::testing::Test {
 protected:
  BoxRecorder boxes;

  // A plan-mode dialog holding the given count, types and labels.
  static void load_plan(CSettingsDlg& dlg, int count, const std::vector<int>& types,
                        const std::vector<QString>& labels) {
    dlg.m_nCount = count;
    for (size_t r = 0; r < types.size(); ++r) dlg.m_nType[r] = types[r];
    for (size_t r = 0; r < labels.size(); ++r) dlg.m_strLabel[r] = labels[r].toStdString();
  }
  // A size-mode dialog with `count` rows of the given sizes and types.
  static void load_sizes(CSettingsDlg& dlg, const std::vector<int>& sizes, const std::vector<int>& types) {
    dlg.m_nCount = static_cast<int>(sizes.size());
    dlg.m_nBytesPerCylinder = kBytesPerCylinder;
    for (size_t r = 0; r < sizes.size(); ++r) dlg.m_nSize[r] = sizes[r];
    for (size_t r = 0; r < types.size(); ++r) dlg.m_nType[r] = types[r];
  }
  static void select_count(CSettingsDlg& dlg, int count) {
    auto* combo = dlg.control_as<QComboBox>(res::IDC_COUNT);
    combo->setCurrentIndex(count - 1);
    emit combo->activated(count - 1);
  }
  static void click(CSettingsDlg& dlg, int id) {
    QTest::mouseClick(dlg.control_as<QPushButton>(id), Qt::LeftButton);
  }
  static bool row_visible(CSettingsDlg& dlg, int row) { return dlg.control(kRowIds[row].type)->isVisible(); }
  static QString text(CSettingsDlg& dlg, int id) { return dlg.item_text(id); }
  static int type_index(CSettingsDlg& dlg, int row) {
    return dlg.control_as<QComboBox>(kRowIds[row].type)->currentIndex();
  }
};

}  // namespace kelvorn::test
