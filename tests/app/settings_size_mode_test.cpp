// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog in size mode: sizes in cylinders that must add up to the total.
#include "tests/app/settings_dlg_fixture.h"

namespace kelvorn::test {
namespace {

using res::kRowIds;

TEST_F(SettingsDlgTest, SizeModeLayoutAndTotals) {
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {250, 250, 250, 250}, {0, 1, 1, 1});
  show_active(dlg);
  EXPECT_EQ(dlg.m_nTotalCylinders, 1000);
  EXPECT_EQ(text(dlg, res::IDC_TOTALS), "1000 Cylinders, 1 Cylinder = 7.84 MB");
  EXPECT_EQ(text(dlg, kRowIds[0].mb), "1.92 GB");
  EXPECT_FALSE(dlg.control(res::IDC_DIFFERENT_SIZES)->isVisible());
  EXPECT_FALSE(dlg.control(res::IDC_DEFAULT)->isVisible());
  EXPECT_FALSE(dlg.control(res::IDC_COUNT)->isEnabled());
  EXPECT_TRUE(dlg.control(res::IDC_CYLINDER_HEADING)->isVisible());
  EXPECT_TRUE(dlg.control_as<QLineEdit>(kRowIds[3].size)->isReadOnly());
  EXPECT_FALSE(dlg.control_as<QLineEdit>(kRowIds[2].size)->isReadOnly());
  for (int r = 0; r < 8; ++r) EXPECT_EQ(dlg.control(kRowIds[r].size)->isVisible(), r < 4);
}

TEST_F(SettingsDlgTest, LeavingASizeBoxGivesTheRestToTheLastRow) {
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {250, 250, 250, 250}, {0, 1, 1, 1});
  show_active(dlg);
  for (int r = 0; r < 3; ++r) type_and_enter(dlg.control(kRowIds[r].size), "300");
  EXPECT_EQ(text(dlg, kRowIds[3].size), "100");
  EXPECT_EQ(text(dlg, kRowIds[3].mb), "784.42 MB");
  EXPECT_TRUE(boxes.texts().empty());
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nSize[0], 300);
  EXPECT_EQ(dlg.m_nSize[3], 100);
}

TEST_F(SettingsDlgTest, OversizedRowsEmptyTheLastRowAndOkRefusesTheSum) {
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {250, 250, 250, 250}, {0, 1, 1, 1});
  show_active(dlg);
  type_and_enter(dlg.control(kRowIds[0].size), "400");
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(text(dlg, kRowIds[3].size), "100");
  type_and_enter(dlg.control(kRowIds[1].size), "400");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Size too big!\nPartition 2 ext2 (KOLU1) can take at most 350 cylinders (2.68 GB)."});
  EXPECT_EQ(text(dlg, kRowIds[3].size), "0");
  boxes.clear();
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Wrong Sizes entered!\nThe sizes add up to 1050 cylinders (8.04 GB); the disk has 1000 cylinders (7.66 GB)."});
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(SettingsDlgTest, LeftoverCylinderOfAnUnevenSplitCannotBeAssigned) {
  // 973 cylinders in 3 partitions: 324 each, total 972.
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {324, 324, 324}, {1, 1, 1});
  show_active(dlg);
  EXPECT_EQ(text(dlg, res::IDC_TOTALS), "972 Cylinders, 1 Cylinder = 7.84 MB");
  type_and_enter(dlg.control(kRowIds[0].size), "325");
  EXPECT_EQ(text(dlg, kRowIds[2].size), "323");
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nSize[0] + dlg.m_nSize[1] + dlg.m_nSize[2], 972);
}

TEST_F(SettingsDlgTest, Fat32RowBelow32MegabytesIsWarnedAndRefused) {
  // 4 cylinders = 32,901,120 bytes = 31.38 MB; 5 cylinders = 39.22 MB.
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {50, 50}, {0, 1});
  show_active(dlg);
  type_and_enter(dlg.control(kRowIds[0].size), "4");
  EXPECT_EQ(text(dlg, kRowIds[0].mb), "! 31.38 MB");  // marked: FAT32 cannot take it
  EXPECT_EQ(text(dlg, kRowIds[1].size), "96");
  const std::vector<std::string> row_1_small{"Size must be at least 32 MB!\nPartition 1 FAT32 (SWAP): on this disk FAT32 needs at least 5 cylinders (39.22 MB)."};
  EXPECT_EQ(boxes.texts(), row_1_small);
  boxes.clear();
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(boxes.texts(), row_1_small);
  EXPECT_NE(dlg.result(), QDialog::Accepted);

  boxes.clear();
  type_and_enter(dlg.control(kRowIds[0].size), "5");
  EXPECT_EQ(text(dlg, kRowIds[0].mb), "39.22 MB");
  EXPECT_TRUE(boxes.texts().empty());
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(SettingsDlgTest, EverySmallFat32RowGetsItsOwnWarningNamingIt) {
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {4, 4, 92}, {0, 0, 0});
  show_active(dlg);
  type_and_enter(dlg.control(kRowIds[0].size), "3");  // the last row gets 93: rows 1 and 2 stay small
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Size must be at least 32 MB!\nPartition 1 FAT32 (SWAP): on this disk FAT32 needs at least 5 cylinders (39.22 MB).",
                                                     "Size must be at least 32 MB!\nPartition 2 FAT32 (KOLU1): on this disk FAT32 needs at least 5 cylinders (39.22 MB)."}));
  EXPECT_EQ(text(dlg, kRowIds[0].mb), "! 23.53 MB");
  EXPECT_EQ(text(dlg, kRowIds[2].size), "93");
}

TEST_F(SettingsDlgTest, ATooBigEntryGivesOneMessageNotAnotherAboutTheEmptiedLastRow) {
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {50, 50, 50}, {1, 1, 0});  // the last row is FAT32: emptied, it would be too small
  show_active(dlg);
  type_and_enter(dlg.control(kRowIds[1].size), "120");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Size too big!\nPartition 2 ext2 (KOLU1) can take at most 100 cylinders (784.42 MB)."});
  EXPECT_EQ(text(dlg, kRowIds[2].size), "0");
  boxes.clear();
  click(dlg, res::IDC_OK_BUTTON);  // now the emptied row is the first wrong entry
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Size must be at least 32 MB!\nPartition 3 FAT32 (KOLU2): on this disk FAT32 needs at least 5 cylinders (39.22 MB)."});
  EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(SettingsDlgTest, Ext2RowsHaveNoLowerLimitButUnknownTypesCountAsFat32) {
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {10, 0, 90}, {1, 1, 7});
  show_active(dlg);
  type_and_enter(dlg.control(kRowIds[0].size), "96");  // the last row (unknown type) gets 4: 31 MB
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Size must be at least 32 MB!\nPartition 3 FAT32 (KOLU2): on this disk FAT32 needs at least 5 cylinders (39.22 MB)."});
  boxes.clear();
  type_and_enter(dlg.control(kRowIds[0].size), "0");
  EXPECT_TRUE(boxes.texts().empty());
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nSize[2], 100);
  EXPECT_EQ(dlg.m_nType[2], -1);
}

TEST_F(SettingsDlgTest, EscapeFromAnEditedSizeBoxCancelsWithoutChecks) {
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {250, 250, 250, 250}, {0, 1, 1, 1});
  show_active(dlg);
  auto* size = dlg.control_as<QLineEdit>(kRowIds[0].size);
  size->setFocus(Qt::TabFocusReason);
  size->selectAll();
  QTest::keyClicks(size, "2000");
  QTest::keyClick(size, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(SettingsDlgTest, EmptySizeBoxIsRefusedAndKeepsTheUserInTheDialog) {
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {100, 100}, {1, 1});
  show_active(dlg);
  auto* size = dlg.control_as<QLineEdit>(kRowIds[0].size);
  size->setText("");
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(boxes.texts().front(), "Please enter an integer.");
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(QApplication::focusWidget(), size);
  // Digits only: letters and signs never reach the box.
  QTest::keyClicks(size, "-x7");
  EXPECT_EQ(size->text(), "7");
}

}  // namespace
}  // namespace kelvorn::test
