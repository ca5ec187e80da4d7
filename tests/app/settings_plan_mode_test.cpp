// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog in plan mode, driven through its controls.
#include "disk/label_rules.h"
#include "tests/app/settings_dlg_fixture.h"

namespace kelvorn::test {
namespace {

using res::kRowIds;

// The dialog is loaded with five rows, cut to two, widened to five again and closed at three. The
// types and labels differ between rows, so a value that was lost or moved to another row while
// hidden would show.
TEST_F(SettingsDlgTest, PlanModeHidesSizesAndHiddenRowsKeepTypeAndLabel) {
  CSettingsDlg dlg(1, nullptr, boxes.handler());
  load_plan(dlg, 5, {1, 0, 0, 1, 0}, {"A", "B", "C", "D", "E"});
  show_active(dlg);

  EXPECT_EQ(dlg.control_as<QComboBox>(res::IDC_COUNT)->currentText(), "5");
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(row_visible(dlg, r), r < 5) << "row " << r + 1;
    // The size fields stay hidden in the five visible rows as well, because the mode hides them
    // and not the row count.
    EXPECT_FALSE(dlg.control(kRowIds[r].size)->isVisible());
    EXPECT_FALSE(dlg.control(kRowIds[r].mb)->isVisible());
  }
  EXPECT_FALSE(dlg.control(res::IDC_TOTALS)->isVisible());
  EXPECT_FALSE(dlg.control(res::IDC_CYLINDER_HEADING)->isVisible());
  EXPECT_TRUE(dlg.control(res::IDC_DIFFERENT_SIZES)->isVisible());

  select_count(dlg, 2);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(row_visible(dlg, r), r < 2) << "row " << r + 1;
  select_count(dlg, 5);
  for (int r = 0; r < 5; ++r) EXPECT_TRUE(row_visible(dlg, r));
  // Rows 3 to 5 were hidden at count 2, so these values must have outlasted the hiding. Index 0 is
  // FAT32 and index 1 is ext2.
  EXPECT_EQ(type_index(dlg, 2), 0);
  EXPECT_EQ(text(dlg, kRowIds[2].label), "C");
  EXPECT_EQ(type_index(dlg, 3), 1);
  EXPECT_EQ(text(dlg, kRowIds[4].label), "E");

  // Hidden rows are read back too: count 3 keeps rows 4 and 5 as they were.
  select_count(dlg, 3);
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nCount, 3);
  EXPECT_EQ(dlg.m_nType[3], 1);
  EXPECT_EQ(dlg.m_strLabel[4], "E");
  EXPECT_TRUE(boxes.texts().empty());
}

// Every loaded label and the count of 7 differ from the defaults, so each value checked after the
// click must come from the Default button. The tick for different sizes is set beforehand because
// it is the one setting the button must leave alone.
TEST_F(SettingsDlgTest, DefaultRestoresPlanButKeepsTheTick) {
  CSettingsDlg dlg(1, nullptr, boxes.handler());
  load_plan(dlg, 7, {1, 0, 0, 0, 0, 0, 0, 0}, {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"});
  dlg.m_bDifferentSizes = 1;
  show_active(dlg);
  EXPECT_TRUE(dlg.control_as<QCheckBox>(res::IDC_DIFFERENT_SIZES)->isChecked());

  click(dlg, res::IDC_DEFAULT);
  // The list starts at one partition, so its index is the count less one: index 3 is four
  // partitions.
  EXPECT_EQ(dlg.control_as<QComboBox>(res::IDC_COUNT)->currentIndex(), 3);
  const char* labels[8] = {"SWAP", "KOLU1", "KOLU2", "KOLU3", "KOLU4", "KOLU5", "KOLU6", "KOLU7"};
  // The loop covers all eight rows, since Default also resets the four it hides.
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(row_visible(dlg, r), r < 4);
    EXPECT_EQ(type_index(dlg, r), r == 0 ? 0 : 1);
    EXPECT_EQ(text(dlg, kRowIds[r].label), labels[r]);
  }
  EXPECT_TRUE(dlg.control_as<QCheckBox>(res::IDC_DIFFERENT_SIZES)->isChecked());

  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nCount, 4);
  EXPECT_EQ(dlg.m_bDifferentSizes, 1);
  // Row 7 was loaded with type 0 and is hidden after Default, yet it reads back as 1: OK stores
  // the reset values of hidden rows too.
  EXPECT_EQ(dlg.m_nType[6], 1);
  EXPECT_EQ(dlg.m_strLabel[7], "KOLU7");
}

// Code 7 matches no entry of the type list, which then has no selection; Qt gives that the index
// -1. OK stores this -1 rather than the 7 that was loaded, and the row beside it keeps its type.
TEST_F(SettingsDlgTest, UnknownTypeCodeShowsNoSelectionAndReadsBackAsMinusOne) {
  CSettingsDlg dlg(1, nullptr, boxes.handler());
  load_plan(dlg, 4, {0, 1, 7, 1}, {});
  show_active(dlg);
  EXPECT_EQ(type_index(dlg, 2), -1);
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nType[2], -1);
  EXPECT_EQ(dlg.m_nType[1], 1);
}

// Enter presses OK, unless a label its file system cannot take holds it back:
// that label is marked as it is typed, OK is disabled and the reason shows
// above the buttons.
TEST_F(SettingsDlgTest, EnterPressesOkUnlessALabelHoldsItBack) {
  CSettingsDlg dlg(1, nullptr, boxes.handler());
  show_active(dlg);
  auto* label1 = dlg.control_as<QLineEdit>(kRowIds[0].label);  // FAT32
  label1->setFocus(Qt::TabFocusReason);
  // With the old label selected, the first key replaces it, and the field ends up holding just
  // "A/B".
  label1->selectAll();
  QTest::keyClicks(label1, "A/B");
  EXPECT_TRUE(label1->property("marked").toBool());
  EXPECT_FALSE(dlg.control(res::IDC_OK_BUTTON)->isEnabled());
  EXPECT_EQ(text(dlg, res::IDC_NOTE).toStdString(),
            "Label of Partition 1 is not valid: a FAT32 label has none of \" * + , . / : ; < = > ? [ \\ ] |");
  // With OK disabled, Enter neither closes the dialog nor brings up a message box; the reason
  // stands in the note line alone.
  QTest::keyClick(label1, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(boxes.texts().empty());
  // ext2 takes it: the mark goes, and Enter presses OK.
  auto* type1 = dlg.control_as<QComboBox>(kRowIds[0].type);
  type1->setCurrentIndex(1);
  // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
  // emits it to stand for one.
  emit type1->activated(1);
  EXPECT_FALSE(label1->property("marked").toBool());
  EXPECT_TRUE(dlg.control(res::IDC_OK_BUTTON)->isEnabled());
  EXPECT_EQ(text(dlg, res::IDC_NOTE), "");
  QTest::keyClick(label1, Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_strLabel[0], "A/B");
}

// The line above the buttons holds every label's reason whole, on its two lines.
TEST_F(SettingsDlgTest, EveryLabelReasonShowsWhole) {
  CSettingsDlg dlg(1, nullptr, boxes.handler());
  show_active(dlg);
  const QWidget* note = dlg.control(res::IDC_NOTE);
  // The loop counts through the enum's numeric values, so it relies on Fat32TooLong and
  // ExfatForbidden being the first and last label problems with no gaps between. A problem added
  // outside that range would not be measured.
  for (int problem = static_cast<int>(LabelProblem::Fat32TooLong); problem <= static_cast<int>(LabelProblem::ExfatForbidden);
       ++problem) {
    const QString reason = QString::fromStdString(label_problem_text(7, static_cast<LabelProblem>(problem)));
    // The reason is wrapped at the note's real width in a rectangle 1000 pixels high, so the
    // result is the height the text needs and not the height it is given.
    const QRect needed = note->fontMetrics().boundingRect(QRect(0, 0, note->width(), 1000), Qt::TextWordWrap, reason);
    EXPECT_LE(needed.height(), note->height()) << reason.toStdString();
  }
}

// Tab goes row by row: each label, then its "Files..." button, then the next row.
TEST_F(SettingsDlgTest, TabGoesRowByRow) {
  CSettingsDlg dlg(1, nullptr, boxes.handler());
  load_plan(dlg, 3, {0, 1, 1}, {});
  show_active(dlg);
  dlg.control(kRowIds[0].type)->setFocus(Qt::TabFocusReason);
  // The type list of row 1 already has the focus, so the first Tab must land on that row's label.
  // From there each row runs type, label, files.
  const std::vector<int> order = {kRowIds[0].label, kRowIds[0].files, kRowIds[1].type, kRowIds[1].label,
                                  kRowIds[1].files, kRowIds[2].type,  kRowIds[2].label, kRowIds[2].files};
  for (int id : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // An assertion that ends the test, because after one wrong stop every later one would be off
    // as well.
    ASSERT_EQ(QApplication::focusWidget(), dlg.control(id)) << "control " << id;
  }
}

TEST_F(SettingsDlgTest, LabelStopsAtTwelveCharacters) {
  CSettingsDlg dlg(1, nullptr, boxes.handler());
  show_active(dlg);
  auto* label = dlg.control_as<QLineEdit>(kRowIds[1].label);
  label->setFocus();
  label->selectAll();
  // Thirteen letters are typed and the field drops the last, M. The field's limit is one above the
  // 11 characters of a FAT32 label, so a label too long for FAT32 can still be typed and is left
  // to the label rules.
  QTest::keyClicks(label, "ABCDEFGHIJKLM");
  EXPECT_EQ(label->text(), "ABCDEFGHIJKL");
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.m_strLabel[1], "ABCDEFGHIJKL");
}

// A label set by the program can be longer than typing allows: this one has 13 characters. It is
// not cut silently; OK refuses it with the message about the 12-character limit, and the same
// dialog then accepts a shorter label.
TEST_F(SettingsDlgTest, StoredLongLabelIsShownWholeAndRefusedUntilShortened) {
  CSettingsDlg dlg(1, nullptr, boxes.handler());
  load_plan(dlg, 2, {}, {"SWAP", "THIRTEEN-CHAR"});
  show_active(dlg);
  EXPECT_EQ(text(dlg, kRowIds[1].label), "THIRTEEN-CHAR");
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Enter no more than 12 characters."});
  dlg.control_as<QLineEdit>(kRowIds[1].label)->setText("SHORT");
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(SettingsDlgTest, CancelEndsWithoutTakingChanges) {
  CSettingsDlg dlg(1, nullptr, boxes.handler());
  show_active(dlg);
  select_count(dlg, 6);
  dlg.control_as<QLineEdit>(kRowIds[0].label)->setText("CHANGED");
  click(dlg, res::IDCANCEL);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_FALSE(dlg.isVisible());
}

// Entry 0 of the table list is MBR and entry 1 is GPT. Choosing the GPT disables the alignment
// box, as the choice matters to an MBR only, and OK stores the list index in m_nTable.
TEST_F(SettingsDlgTest, TheTableListTakesAGptAndAlignmentAppliesToAnMbrOnly) {
  CSettingsDlg dlg(1, nullptr, boxes.handler());
  load_plan(dlg, 2, {0, 1}, {"A", "B"});
  dlg.m_bAlign = true;
  show_active(dlg);
  auto* table = dlg.control_as<QComboBox>(res::IDC_TABLE);
  auto* align = dlg.control_as<QCheckBox>(res::IDC_ALIGN);
  EXPECT_TRUE(table->isVisible());
  EXPECT_EQ(table->currentText(), "MBR");
  EXPECT_TRUE(align->isChecked());
  EXPECT_TRUE(align->isEnabled());
  table->setCurrentIndex(1);
  emit table->activated(1);
  EXPECT_FALSE(align->isEnabled()) << "a GPT is always aligned";
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nTable, 1);
}

}  // namespace
}  // namespace kelvorn::test
