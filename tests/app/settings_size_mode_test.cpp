// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog in size mode: sizes in cylinders that must add up to the total.
#include "tests/app/settings_dlg_fixture.h"
#include "tests/support/size_mode_cases.h"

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
  // The last row takes the rest: read-only, and greyed so that it shows.
  EXPECT_TRUE(dlg.control_as<QLineEdit>(kRowIds[3].size)->isReadOnly());
  EXPECT_FALSE(dlg.control(kRowIds[3].size)->isEnabled());
  EXPECT_FALSE(dlg.control_as<QLineEdit>(kRowIds[2].size)->isReadOnly());
  for (int r = 0; r < 8; ++r) EXPECT_EQ(dlg.control(kRowIds[r].size)->isVisible(), r < 4);
  EXPECT_EQ(text(dlg, res::IDC_NOTE), "5.75 GB of 7.66 GB entered, the rest (1.92 GB) to Partition 4");
  // Nothing is cut off: the heading and the line above the buttons hold their longest texts.
  for (const auto& [id, longest] : {std::pair{res::IDC_TOTALS, "2147483647 Cylinders, 1 Cylinder = 1024.00 GB"},
                                    std::pair{res::IDC_NOTE, "1024.00 GB of 1024.00 GB entered, the rest (1024.00 GB) "
                                                             "to Partition 8"}}) {
    const QWidget* line = dlg.control(id);
    EXPECT_LE(line->fontMetrics().horizontalAdvance(QString::fromUtf8(longest)), line->width()) << longest;
  }
}

// Enter in a size box presses OK: what the box holds counts as typed, and OK
// says what is wrong without rewriting any box.
TEST_F(SettingsDlgTest, EnterInASizeBoxPressesOk) {
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {250, 250, 250, 250}, {1, 1, 1, 1});
  show_active(dlg);
  auto* size1 = dlg.control_as<QLineEdit>(kRowIds[0].size);
  size1->setFocus(Qt::TabFocusReason);
  size1->selectAll();
  QTest::keyClicks(size1, "900");
  EXPECT_EQ(text(dlg, kRowIds[3].size), "0");
  QTest::keyClick(size1, Qt::Key_Return);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Wrong Sizes entered!\nThe sizes add up to 1400 cylinders "
                                                    "(10.72 GB); they must add up to 1000 cylinders (7.66 GB)."});
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(text(dlg, kRowIds[0].size), "900");
  boxes.clear();
  size1->selectAll();
  QTest::keyClicks(size1, "100");
  EXPECT_EQ(text(dlg, kRowIds[3].size), "400");
  QTest::keyClick(size1, Qt::Key_Return);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nSize[3], 400);
}

// The cases of the shared logic's table (tests/support/size_mode_cases.h)
// through the real dialog: typed into its boxes and left with Tab, its
// boxes shown, OK clicked. A row of a type the list does not know reads back
// as no type.
TEST_F(SettingsDlgTest, SizesSettleOnLeavingAndAreCheckedOnOk) {
  for (const SizeModeCase& c : kSizeModeCases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    CSettingsDlg dlg(0, nullptr, boxes.handler());
    load_sizes(dlg, c.sizes, c.types);
    dlg.m_nBytesPerCylinder = c.bytes_per_cylinder;
    dlg.m_nFewest = fewest_by_type(c.fewest_fat32);
    show_active(dlg);
    for (const auto& [row, text] : c.typed) type_and_tab(dlg.control(kRowIds[row].size), QString::fromStdString(text));
    EXPECT_EQ(boxes.texts(), c.messages_on_leaving);
    const int last = static_cast<int>(c.sizes.size()) - 1;
    EXPECT_EQ(text(dlg, kRowIds[last].size).toStdString(), c.last_row);
    for (const auto& [row, mb] : c.megabytes) EXPECT_EQ(text(dlg, kRowIds[row].mb).toStdString(), mb) << "row " << row;
    boxes.clear();
    click(dlg, res::IDC_OK_BUTTON);
    EXPECT_EQ(boxes.texts(), c.messages_on_ok);
    if (!c.messages_on_ok.empty()) {
      EXPECT_TRUE(dlg.isVisible());
      EXPECT_NE(dlg.result(), QDialog::Accepted);
      dlg.reject();
      continue;
    }
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    int entered = 0;
    for (int r = 0; r <= last; ++r) entered += dlg.m_nSize[r];
    EXPECT_EQ(dlg.m_nSize[last], std::stoi(c.last_row));
    EXPECT_EQ(entered, dlg.m_nTotalCylinders);
    for (int r = 0; r <= last; ++r) EXPECT_EQ(dlg.m_nType[r], c.types[r] == 7 ? -1 : c.types[r]) << "row " << r;
  }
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
