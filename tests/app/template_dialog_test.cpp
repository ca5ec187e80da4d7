// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs built from their templates: every control present under its id, and
// placed by converting dialog units with the dialog font's base units.
#include "app/template_dialog.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <set>

#include "res/dialog_templates.h"
#include "res/resource.h"
#include "tests/app/app_test_support.h"

namespace kelvorn::test {
namespace {

class TemplateDialogTest : public ::testing::TestWithParam<int> {};

TEST_P(TemplateDialogTest, ControlsSitWhereTheTemplateSays) {
  const res::DialogTemplate& t = res::dialog_template(GetParam());
  TemplateDialog dlg(GetParam());
  const QSize base = dlg.base_units();
  ASSERT_GT(base.width(), 0);
  EXPECT_EQ(base.height(), QFontMetrics(dlg.font()).height());
  // Four horizontal units make one base width and eight vertical ones a base height; the + 2 and +
  // 4 round to the nearest pixel. With a base width of 7, a cx of 101 gives 709 / 4 = 177, for
  // 176.75.
  EXPECT_EQ(dlg.size(), QSize((t.cx * base.width() + 2) / 4, (t.cy * base.height() + 4) / 8));

  std::set<int> ids;
  for (const res::ControlTemplate& c : t.controls) {
    // Static texts share this one id, so they can neither be looked up by it nor pass the check
    // for duplicates.
    if (c.id == res::IDC_STATIC) continue;
    SCOPED_TRACE("control " + std::to_string(c.id));
    EXPECT_TRUE(ids.insert(c.id).second) << "id used twice";
    QWidget* w = dlg.control(c.id);
    // An ASSERT, since the lines below use the pointer.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->property(kControlIdProperty).toInt(), c.id);
    // The dialog is not shown here, so isVisible() would be false for every control; isHidden()
    // tells which ones were hidden explicitly.
    EXPECT_EQ(w->isHidden(), (c.style & res::kHidden) != 0);
    const QRect expected = dlg.map_dialog_rect(QRect(c.x, c.y, c.cx, c.cy));
    EXPECT_EQ(w->pos(), expected.topLeft());
    const bool button = c.kind == res::ControlKind::PushButton || c.kind == res::ControlKind::DefPushButton;
    // Other kinds of control are held to their position only, not to the template's size.
    if (button || c.kind == res::ControlKind::Edit) {
      EXPECT_EQ(w->size(), expected.size());
    }
    if (button) {
      EXPECT_EQ(qobject_cast<QPushButton*>(w)->text().toStdString(), c.text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateDialogTest,
                         ::testing::Values(res::IDD_MAIN, res::IDD_ABOUTBOX, res::IDD_SETTINGS));

TEST(TemplateDialog, SettingsRowsCarryTheirIdsAndSizeBoxesTakeDigitsOnly) {
  TemplateDialog dlg(res::IDD_SETTINGS);
  for (int r = 0; r < 8; ++r) {
    const res::RowIds& ids = res::kRowIds[r];
    for (int id : {ids.caption, ids.type, ids.label_caption, ids.label, ids.size_caption, ids.size, ids.mb})
      EXPECT_NE(dlg.control(id), nullptr) << id;
    EXPECT_EQ(dlg.item_text(ids.caption), QString("Partition %1:").arg(r + 1));
    auto* size = dlg.control_as<QLineEdit>(ids.size);
    // In the template only row 8 is read-only; in size mode the settings dialog makes the last
    // shown row so.
    EXPECT_EQ(size->isReadOnly(), r == 7);
    QString text = "12a-3";
    int pos = 0;
    // The validator may answer Invalid or Intermediate; either keeps the text from being accepted.
    EXPECT_NE(size->validator()->validate(text, pos), QValidator::Acceptable);
  }
  EXPECT_EQ(res::load_string(res::IDS_ABOUTBOX), "&About Kelvorn...");
  EXPECT_FALSE(program_icon().isNull());
}

}  // namespace
}  // namespace kelvorn::test
