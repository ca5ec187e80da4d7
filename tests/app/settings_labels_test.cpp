// SPDX-License-Identifier: GPL-3.0-or-later
// Labels in the settings dialog: OK refuses, in plan mode and in size mode, a
// visible row's label that its file system cannot take, with the message
// naming the partition and the rule, and selects that label; good labels are
// taken as typed.
#include <QStyle>
#include <QStyleOptionFrame>

#include "tests/app/settings_dlg_fixture.h"

namespace kelvorn::test {
namespace {

using res::kRowIds;

const std::string kForbidden = "is not valid: a FAT32 label has none of \" * + , . / : ; < = > ? [ \\ ] |";

struct LabelCase {
  int type;
  const char* label;  // UTF-8
  std::string message;  // after "Label of Partition 2 "; empty: accepted
};

const LabelCase kCases[] = {
    {0, "DATA", ""},
    {0, "lower", ""},
    {0, "ELEVENCHARS", ""},
    {0, "TWELVE_CHARS", "is too long: a FAT32 label has at most 11 characters!"},
    {0, "a/b", kForbidden},
    {0, "a\"b", kForbidden},
    {0, "a*?<>|", kForbidden},
    {0, "a:b", kForbidden},
    {0, "a+b,c.d", kForbidden},
    {0, "a;b=c", kForbidden},
    {0, "a[\\]", kForbidden},
    {0, " AB", "is not valid: a FAT32 label does not begin with a space!"},
    {0, "Gr\xC3\xBC\xC3\x9F" "e", "is not valid: a FAT32 label has printable ASCII characters only!"},
    {0, "a\tb", "is not valid: a FAT32 label has printable ASCII characters only!"},
    {-1, "a/b", kForbidden},  // no type selected counts as FAT32
    {1, "TWELVE_CHARS", ""},
    {1, "a/b:c*", ""},
    {1, "Gr\xC3\xBC\xC3\x9F" "e", ""},
    {1, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xE2\x82\xAC\xF0\x9F\x98\x80", ""},  // 16 bytes
    {1, "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4",
     "is too long: an ext2 label has at most 16 bytes of UTF-8!"},
    {1, "a\tb", "is not valid: an ext2 label has no control characters!"},
};

class SettingsLabels : public SettingsDlgTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SettingsLabels, OkRefusesWhatTheFileSystemCannotTake) {
  const bool plan_mode = GetParam();
  for (const LabelCase& c : kCases) {
    SCOPED_TRACE(std::string(c.label) + (c.type == 1 ? " (ext2)" : " (FAT32)"));
    boxes.clear();
    CSettingsDlg dlg(plan_mode ? 1 : 0, nullptr, boxes.handler());
    if (plan_mode) {
      load_plan(dlg, 3, {0, c.type, 1}, {"SWAP", "", "HOME"});
    } else {
      load_sizes(dlg, {100, 100, 100}, {0, c.type, 1});
      dlg.m_strLabel[0] = "SWAP";
    }
    // A row beyond the count is not looked at.
    dlg.m_nType[5] = 0;
    dlg.m_strLabel[5] = "a/b";
    show_active(dlg);
    auto* label = dlg.control_as<QLineEdit>(kRowIds[1].label);
    label->setText(QString::fromUtf8(c.label));
    click(dlg, res::IDC_OK_BUTTON);
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().at(0);
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
      EXPECT_EQ(QString::fromStdString(dlg.m_strLabel[1]), QString::fromUtf8(c.label)) << "taken as typed";
      continue;
    }
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Label of Partition 2 " + c.message});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), label);
    EXPECT_EQ(label->selectedText(), label->text());
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsLabels, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "PlanMode" : "SizeMode";
                         });

// The label box shows a FAT32 label of 11 capitals whole, and the size box a
// cylinder count of seven digits (a 2 TB disk has 243,201 cylinders).
TEST_F(SettingsDlgTest, FieldsAreWideEnoughForTheirLongestValues) {
  CSettingsDlg dlg(0, nullptr, boxes.handler());
  load_sizes(dlg, {250, 250, 250, 250}, {0, 1, 1, 1});
  show_active(dlg);
  const struct {
    int id;
    const char* text;
  } cases[] = {{kRowIds[0].label, "DATABACKUPS"}, {kRowIds[0].size, "2432010"}};
  for (const auto& c : cases) {
    auto* box = dlg.control_as<QLineEdit>(c.id);
    box->setText(c.text);
    QStyleOptionFrame frame;
    frame.initFrom(box);
    const int room = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box).width();
    EXPECT_LE(box->fontMetrics().horizontalAdvance(c.text) + 4, room) << c.text;
  }
}

}  // namespace
}  // namespace kelvorn::test
