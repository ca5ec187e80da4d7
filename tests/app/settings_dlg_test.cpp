// The settings dialog driven through its controls, in plan mode and size mode.
#include "app/settings_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/app_test_support.h"
#include "res/resource.h"

namespace kelvorn::test {
namespace {

using res::kRowIds;

// At this size 100 cylinders make 822,528,000 bytes, or 784 MB once divided by 1,048,576 and
// rounded down; the MB texts expected below follow from it.
constexpr int kBytesPerCylinder = 8225280;  // 255 heads, 63 sectors of 512 bytes

// Each test builds its own dialog, fills its public fields through a loader, and only then shows
// it, because the controls take their contents from those fields. The dialog is then driven by
// clicks and keys, and its fields are read again after OK.
class SettingsDlgTest : public ::testing::Test {
 protected:
  // Collects the texts of the message boxes, so a test can compare them and clear them between
  // steps.
  BoxRecorder boxes;

  // A plan-mode dialog holding the given count, types and labels.
  static void load_plan(CSettingsDlg& dlg, int count, const std::vector<int>& types,
                        const std::vector<QString>& labels) {
    dlg.m_nCount = count;
    // A list shorter than eight leaves the remaining rows at the dialog's own values, and entries
    // beyond `count` load the hidden rows.
    for (size_t r = 0; r < types.size(); ++r) dlg.m_nType[r] = types[r];
    for (size_t r = 0; r < labels.size(); ++r) dlg.m_strLabel[r] = labels[r];
  }
  // A size-mode dialog with `count` rows of the given sizes and types.
  static void load_sizes(CSettingsDlg& dlg, const std::vector<int>& sizes, const std::vector<int>& types) {
    // The count follows from the sizes, and their sum becomes the total that the dialog shares
    // out.
    dlg.m_nCount = static_cast<int>(sizes.size());
    dlg.m_nBytesPerCylinder = kBytesPerCylinder;
    for (size_t r = 0; r < sizes.size(); ++r) dlg.m_nSize[r] = sizes[r];
    for (size_t r = 0; r < types.size(); ++r) dlg.m_nType[r] = types[r];
  }
  static void select_count(CSettingsDlg& dlg, int count) {
    auto* combo = dlg.control_as<QComboBox>(res::IDC_COUNT);
    combo->setCurrentIndex(count - 1);
    // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand. Index 0 stands for a count of 1.
    emit combo->activated(count - 1);
  }
  static void click(CSettingsDlg& dlg, int id) {
    QTest::mouseClick(dlg.control_as<QPushButton>(id), Qt::LeftButton);
  }
  // The type list stands for its whole row. isVisible is false for every child of a hidden dialog,
  // so the dialog must be shown first.
  static bool row_visible(CSettingsDlg& dlg, int row) { return dlg.control(kRowIds[row].type)->isVisible(); }
  static QString text(CSettingsDlg& dlg, int id) { return dlg.item_text(id); }
  // Gives -1 when the list has no selection.
  static int type_index(CSettingsDlg& dlg, int row) {
    return dlg.control_as<QComboBox>(kRowIds[row].type)->currentIndex();
  }
};

TEST_F(SettingsDlgTest, PlanModeHidesSizesAndHiddenRowsKeepTypeAndLabel) {
  // The argument 1 gives plan mode, where rows have a type and a label but no size; 0 gives size
  // mode.
  CSettingsDlg dlg(1);
  load_plan(dlg, 5, {1, 0, 0, 1, 0}, {"A", "B", "C", "D", "E"});
  show_active(dlg);

  EXPECT_EQ(dlg.control_as<QComboBox>(res::IDC_COUNT)->currentText(), "5");
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(row_visible(dlg, r), r < 5) << "row " << r + 1;
    EXPECT_FALSE(dlg.control(kRowIds[r].size)->isVisible());
    EXPECT_FALSE(dlg.control(kRowIds[r].mb)->isVisible());
  }
  EXPECT_FALSE(dlg.control(res::IDC_TOTALS)->isVisible());
  EXPECT_FALSE(dlg.control(res::IDC_CYLINDER_HEADING)->isVisible());
  EXPECT_TRUE(dlg.control(res::IDC_DIFFERENT_SIZES)->isVisible());

  // Going down to 2 hides rows 3 to 5, and going back to 5 must bring them up with their old
  // contents, so hiding a row may not clear it.
  select_count(dlg, 2);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(row_visible(dlg, r), r < 2) << "row " << r + 1;
  select_count(dlg, 5);
  for (int r = 0; r < 5; ++r) EXPECT_TRUE(row_visible(dlg, r));
  EXPECT_EQ(type_index(dlg, 2), 0);
  EXPECT_EQ(text(dlg, kRowIds[2].label), "C");
  EXPECT_EQ(type_index(dlg, 3), 1);
  EXPECT_EQ(text(dlg, kRowIds[4].label), "E");

  // Hidden rows are read back too: count 3 keeps rows 4 and 5 as they were.
  select_count(dlg, 3);
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nCount, 3);
  // Row 4 lies beyond the accepted count of 3, yet its type is still written back.
  EXPECT_EQ(dlg.m_nType[3], 1);
  EXPECT_EQ(dlg.m_strLabel[4], "E");
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(SettingsDlgTest, DefaultRestoresPlanButKeepsTheTick) {
  CSettingsDlg dlg(1);
  // Nearly all of these values differ from the defaults, so a row that Default skipped would show
  // up below.
  load_plan(dlg, 7, {1, 0, 0, 0, 0, 0, 0, 0}, {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"});
  dlg.m_bDifferentSizes = 1;
  show_active(dlg);
  EXPECT_TRUE(dlg.control_as<QCheckBox>(res::IDC_DIFFERENT_SIZES)->isChecked());

  click(dlg, res::IDC_DEFAULT);
  // Index 3 is a count of 4.
  EXPECT_EQ(dlg.control_as<QComboBox>(res::IDC_COUNT)->currentIndex(), 3);
  const char* labels[8] = {"SWAP", "KOLU1", "KOLU2", "KOLU3", "KOLU4", "KOLU5", "KOLU6", "KOLU7"};
  // The loop also reads the four hidden rows: Default resets all eight, so raising the count later
  // shows default rows and not the old ones.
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
  // Row 7 was loaded with type 0, so a 1 here shows that the reset of a hidden row reaches the
  // fields.
  EXPECT_EQ(dlg.m_nType[6], 1);
  EXPECT_EQ(dlg.m_strLabel[7], "KOLU7");
}

TEST_F(SettingsDlgTest, UnknownTypeCodeShowsNoSelectionAndReadsBackAsMinusOne) {
  CSettingsDlg dlg(1);
  // Only codes 0 and 1 have an entry in the type list, so 7 cannot be selected.
  load_plan(dlg, 4, {0, 1, 7, 1}, {});
  show_active(dlg);
  EXPECT_EQ(type_index(dlg, 2), -1);
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // OK stores the list's index, so the 7 is not kept; the known types around it are unaffected.
  EXPECT_EQ(dlg.m_nType[2], -1);
  EXPECT_EQ(dlg.m_nType[1], 1);
}

TEST_F(SettingsDlgTest, EnterMovesFocusAndNeverCloses) {
  CSettingsDlg dlg(1);
  show_active(dlg);
  QWidget* label1 = dlg.control(kRowIds[0].label);
  label1->setFocus(Qt::TabFocusReason);
  // Return in a QDialog normally presses the default button. Here it must act like Tab and go on
  // to the next row's type list.
  QTest::keyClick(label1, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), dlg.control(kRowIds[1].type));
  // On a check box or a list, too.
  QWidget* check = dlg.control(res::IDC_DIFFERENT_SIZES);
  check->setFocus(Qt::TabFocusReason);
  // The keypad's Enter is a key code of its own in Qt, separate from Key_Return, so both need
  // handling.
  QTest::keyClick(check, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), dlg.control(kRowIds[0].type));
  // QDialog::Rejected is 0 too, so this only rules out an accept; the isVisible checks show that
  // the dialog stayed open.
  EXPECT_EQ(dlg.result(), 0);
}

TEST_F(SettingsDlgTest, LabelStopsAtTwelveCharacters) {
  CSettingsDlg dlg(1);
  show_active(dlg);
  auto* label = dlg.control_as<QLineEdit>(kRowIds[1].label);
  label->setFocus();
  // With the old text selected, typing replaces it, and the limit counts only the new characters.
  label->selectAll();
  // Thirteen letters are typed, and the last one, M, is dropped.
  QTest::keyClicks(label, "ABCDEFGHIJKLM");
  EXPECT_EQ(label->text(), "ABCDEFGHIJKL");
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.m_strLabel[1], "ABCDEFGHIJKL");
}

TEST_F(SettingsDlgTest, StoredLongLabelIsShownWholeAndRefusedUntilShortened) {
  CSettingsDlg dlg(1);
  // The second label has 13 characters, one over the limit.
  load_plan(dlg, 2, {}, {"SWAP", "THIRTEEN-CHAR"});
  show_active(dlg);
  // A QLineEdit with a maximum length cuts what setText gives it, so the limit on typing must not
  // shorten a stored label.
  EXPECT_EQ(text(dlg, kRowIds[1].label), "THIRTEEN-CHAR");
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Enter no more than 12 characters."});
  // After the refusal the same dialog goes on working, and a second OK accepts the shorter label.
  dlg.control_as<QLineEdit>(kRowIds[1].label)->setText("SHORT");
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(SettingsDlgTest, CancelEndsWithoutTakingChanges) {
  CSettingsDlg dlg(1);
  show_active(dlg);
  // Both a list and a text box hold changes when Cancel is clicked.
  select_count(dlg, 6);
  dlg.control_as<QLineEdit>(kRowIds[0].label)->setText("CHANGED");
  click(dlg, res::IDCANCEL);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_FALSE(dlg.isVisible());
}

// --- size mode ---

TEST_F(SettingsDlgTest, SizeModeLayoutAndTotals) {
  CSettingsDlg dlg(0);
  load_sizes(dlg, {250, 250, 250, 250}, {0, 1, 1, 1});
  show_active(dlg);
  // The total is the sum of the loaded rows, 4 x 250.
  EXPECT_EQ(dlg.m_nTotalCylinders, 1000);
  EXPECT_EQ(text(dlg, res::IDC_TOTALS), "1000 Cylinders, 1 Cylinder = 7 MB");
  // 250 x 8,225,280 bytes is 1961 MB. Multiplying by the rounded 7 MB from the line above would
  // give 1750, so the bytes must be multiplied before dividing.
  EXPECT_EQ(text(dlg, kRowIds[0].mb), "1961 MB");
  EXPECT_FALSE(dlg.control(res::IDC_DIFFERENT_SIZES)->isVisible());
  EXPECT_FALSE(dlg.control(res::IDC_DEFAULT)->isVisible());
  EXPECT_FALSE(dlg.control(res::IDC_COUNT)->isEnabled());
  EXPECT_TRUE(dlg.control(res::IDC_CYLINDER_HEADING)->isVisible());
  // The last visible row takes whatever the others leave, so it cannot be typed into.
  EXPECT_TRUE(dlg.control_as<QLineEdit>(kRowIds[3].size)->isReadOnly());
  EXPECT_FALSE(dlg.control_as<QLineEdit>(kRowIds[2].size)->isReadOnly());
  for (int r = 0; r < 8; ++r) EXPECT_EQ(dlg.control(kRowIds[r].size)->isVisible(), r < 4);
}

TEST_F(SettingsDlgTest, LeavingASizeBoxGivesTheRestToTheLastRow) {
  CSettingsDlg dlg(0);
  load_sizes(dlg, {250, 250, 250, 250}, {0, 1, 1, 1});
  show_active(dlg);
  // The last row is worked out again after each Enter: 1000 - 300 - 250 - 250 = 200, then 150,
  // then 100.
  for (int r = 0; r < 3; ++r) type_and_enter(dlg.control(kRowIds[r].size), "300");
  EXPECT_EQ(text(dlg, kRowIds[3].size), "100");
  EXPECT_EQ(text(dlg, kRowIds[3].mb), "784 MB");
  EXPECT_TRUE(boxes.texts().empty());
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nSize[0], 300);
  EXPECT_EQ(dlg.m_nSize[3], 100);
}

TEST_F(SettingsDlgTest, OversizedRowsEmptyTheLastRowAndOkRefusesTheSum) {
  CSettingsDlg dlg(0);
  load_sizes(dlg, {250, 250, 250, 250}, {0, 1, 1, 1});
  show_active(dlg);
  // 400 + 250 + 250 leaves 100 for the last row, so there is no complaint yet.
  type_and_enter(dlg.control(kRowIds[0].size), "400");
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(text(dlg, kRowIds[3].size), "100");
  // Now the first three rows need 1050 of 1000 cylinders. The last row stops at 0 instead of going
  // negative.
  type_and_enter(dlg.control(kRowIds[1].size), "400");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Size too big!"});
  EXPECT_EQ(text(dlg, kRowIds[3].size), "0");
  // Cleared so that the next comparison sees only the message from OK.
  boxes.clear();
  // The rows still add up to 1050, and OK accepts only a sum equal to the total.
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Wrong Sizes entered!"});
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(SettingsDlgTest, LeftoverCylinderOfAnUnevenSplitCannotBeAssigned) {
  // 973 cylinders in 3 partitions: 324 each, total 972.
  CSettingsDlg dlg(0);
  // The dialog knows only the 972 cylinders in the rows, not the 973 of the disk.
  load_sizes(dlg, {324, 324, 324}, {1, 1, 1});
  show_active(dlg);
  EXPECT_EQ(text(dlg, res::IDC_TOTALS), "972 Cylinders, 1 Cylinder = 7 MB");
  type_and_enter(dlg.control(kRowIds[0].size), "325");
  // 972 - 325 - 324 = 323: the extra cylinder comes out of the last row.
  EXPECT_EQ(text(dlg, kRowIds[2].size), "323");
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nSize[0] + dlg.m_nSize[1] + dlg.m_nSize[2], 972);
}

TEST_F(SettingsDlgTest, Fat32RowBelow32MegabytesIsWarnedAndRefused) {
  // 4 cylinders = 32,901,120 bytes = 31 MB; 5 cylinders = 39 MB.
  CSettingsDlg dlg(0);
  load_sizes(dlg, {50, 50}, {0, 1});
  show_active(dlg);
  type_and_enter(dlg.control(kRowIds[0].size), "4");
  EXPECT_EQ(text(dlg, kRowIds[0].mb), "31 MB");
  // The last row is updated even though the size just typed is too small: 100 - 4 = 96.
  EXPECT_EQ(text(dlg, kRowIds[1].size), "96");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Size must be at least 32 MB!"});
  boxes.clear();
  // Nothing has changed since the warning, so OK must run the minimum check again by itself.
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Size must be at least 32 MB!"});
  EXPECT_NE(dlg.result(), QDialog::Accepted);

  boxes.clear();
  type_and_enter(dlg.control(kRowIds[0].size), "5");
  EXPECT_EQ(text(dlg, kRowIds[0].mb), "39 MB");
  EXPECT_TRUE(boxes.texts().empty());
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(SettingsDlgTest, Ext2RowsHaveNoLowerLimitButUnknownTypesCountAsFat32) {
  CSettingsDlg dlg(0);
  // The second row has type 1 and size 0, which is allowed throughout.
  load_sizes(dlg, {10, 0, 90}, {1, 1, 7});
  show_active(dlg);
  type_and_enter(dlg.control(kRowIds[0].size), "96");  // the last row (unknown type) gets 4: 31 MB
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Size must be at least 32 MB!"});
  boxes.clear();
  // The last row now gets all 100 cylinders, well over the minimum, and 0 is fine for a type 1
  // row.
  type_and_enter(dlg.control(kRowIds[0].size), "0");
  EXPECT_TRUE(boxes.texts().empty());
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nSize[2], 100);
  EXPECT_EQ(dlg.m_nType[2], -1);
}

TEST_F(SettingsDlgTest, EscapeFromAnEditedSizeBoxCancelsWithoutChecks) {
  CSettingsDlg dlg(0);
  load_sizes(dlg, {250, 250, 250, 250}, {0, 1, 1, 1});
  show_active(dlg);
  auto* size = dlg.control_as<QLineEdit>(kRowIds[0].size);
  size->setFocus(Qt::TabFocusReason);
  size->selectAll();
  // 2000 is more than the total of 1000, so leaving this box with Enter would bring up a message;
  // Escape must close the dialog before any such check.
  QTest::keyClicks(size, "2000");
  QTest::keyClick(size, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(SettingsDlgTest, EmptySizeBoxIsRefusedAndKeepsTheUserInTheDialog) {
  CSettingsDlg dlg(0);
  load_sizes(dlg, {100, 100}, {1, 1});
  show_active(dlg);
  auto* size = dlg.control_as<QLineEdit>(kRowIds[0].size);
  size->setText("");
  click(dlg, res::IDC_OK_BUTTON);
  // Only the first message is compared.
  EXPECT_EQ(boxes.texts().front(), "Please enter an integer.");
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  // The focus returns to the box at fault, ready for a new number.
  EXPECT_EQ(QApplication::focusWidget(), size);
  // Digits only: letters and signs never reach the box.
  QTest::keyClicks(size, "-x7");
  EXPECT_EQ(size->text(), "7");
}

}  // namespace
}  // namespace kelvorn::test
