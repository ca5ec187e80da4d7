// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog's folder per row and capacity check box on a real
// window: where they sit among the other controls, that their texts fit, and
// that "Files..." opens the folder picker whose answer the row then shows.
#include <QFileDialog>
#include <filesystem>
#include <fstream>

#include "tests/app/settings_dlg_fixture.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {
namespace {

using res::kRowIds;

// The dialog's visible controls, each inside the dialog and clear of every other.
void expect_visible_controls_apart(CSettingsDlg& dlg) {
  std::vector<QWidget*> shown;
  for (const res::ControlTemplate& c : res::dialog_template(res::IDD_SETTINGS).controls) {
    // Entries with the id IDC_STATIC are passed over, and so are hidden controls: two controls may
    // share a place as long as they are not shown together.
    QWidget* widget = c.id == res::IDC_STATIC ? nullptr : dlg.control(c.id);
    if (widget && widget->isVisible()) shown.push_back(widget);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // geometry() is relative to a widget's parent, so comparing it with dlg.rect() presumes that
    // the controls are direct children of the dialog.
    EXPECT_TRUE(dlg.rect().contains(shown[i]->geometry())) << shown[i]->property(kControlIdProperty).toInt();
    // Starting at i + 1 compares each pair once and no control with itself: three shown controls
    // give the pairs 0-1, 0-2 and 1-2. Controls that merely touch share no pixel and pass.
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
          << shown[i]->property(kControlIdProperty).toInt() << " and "
          << shown[j]->property(kControlIdProperty).toInt();
    }
  }
}

TEST_F(SettingsDlgTest, FilesAndTheCapacityBoxShowOnlyInPlanModeAndFit) {
  CSettingsDlg plan(1, nullptr, boxes.handler());
  // All eight rows are in use, the fullest the window gets. The empty lists leave the types and
  // labels the dialog was constructed with.
  load_plan(plan, 8, {}, {});
  show_active(plan);
  auto* check = plan.control_as<QCheckBox>(res::IDC_CAPACITY_CHECK);
  EXPECT_TRUE(check->isVisible());
  EXPECT_TRUE(check->isChecked());
  EXPECT_LE(check->sizeHint().width(), check->width());
  for (int r = 0; r < 8; ++r) {
    auto* files = plan.control_as<QPushButton>(kRowIds[r].files);
    EXPECT_TRUE(files->isVisible()) << r;
    // This measures the caption alone, without the button's frame.
    EXPECT_LE(files->fontMetrics().horizontalAdvance(files->text()), files->width()) << r;
    EXPECT_TRUE(plan.control(kRowIds[r].content)->isVisible()) << r;
  }
  expect_visible_controls_apart(plan);

  CSettingsDlg sizes(0, nullptr, boxes.handler());
  // load_sizes takes the count from the number of sizes, so eight rows are in use here too: the
  // folder controls are hidden because of the mode, not because their rows are.
  load_sizes(sizes, {100, 100, 100, 100, 100, 100, 100, 100}, {});
  show_active(sizes);
  EXPECT_FALSE(sizes.control(res::IDC_CAPACITY_CHECK)->isVisible());
  for (int r = 0; r < 8; ++r) {
    EXPECT_FALSE(sizes.control(kRowIds[r].files)->isVisible()) << r;
    EXPECT_FALSE(sizes.control(kRowIds[r].content)->isVisible()) << r;
  }
  expect_visible_controls_apart(sizes);
}

TEST_F(SettingsDlgTest, FilesOpensTheFolderPickerAndTheRowShowsItsAnswer) {
  TempDir dir("picker");
  const std::string folder = dir.path() + "/data";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/file", std::ios::binary) << std::string(2000, 'x');

  CSettingsDlg dlg(1, nullptr, boxes.handler());
  load_plan(dlg, 2, {0, 1}, {"SWAP", "KOLU1"});
  show_active(dlg);
  with_modal<QFileDialog>(
      [&](QFileDialog& picker) {
        EXPECT_EQ(picker.windowTitle(), "Files for Partition 2");
        picker.setDirectory(QString::fromStdString(folder));
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // class compiles and, being virtual, still runs the file dialog's own version.
        static_cast<QDialog&>(picker).accept();
      },
      [&] { click(dlg, kRowIds[1].files); });
  auto* shown = dlg.control_as<QLabel>(kRowIds[1].content);
  // The row shows the folder's last name only, with the size of its files: 2000 bytes / 1024 =
  // 1.953, shown as 1.95 KB.
  EXPECT_EQ(shown->text(), "data, 1.95 KB");
  EXPECT_LE(shown->sizeHint().width(), shown->width());
  EXPECT_EQ(text(dlg, kRowIds[0].content), "");

  // Cancelled: the row keeps its folder.
  with_modal<QFileDialog>([](QFileDialog& picker) { picker.reject(); }, [&] { click(dlg, kRowIds[1].files); });
  EXPECT_EQ(text(dlg, kRowIds[1].content), "data, 1.95 KB");
  with_modal<QFileDialog>(
      [&](QFileDialog& picker) {
        picker.setDirectory(QString::fromStdString(folder));
        static_cast<QDialog&>(picker).accept();
      },
      [&] { click(dlg, kRowIds[1].files); });
  click(dlg, res::IDC_OK_BUTTON);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The member holds the whole path, unlike the row's text. Row 1 was never given a folder and
  // reads back empty.
  EXPECT_EQ(dlg.m_strContent[1], folder);
  EXPECT_EQ(dlg.m_strContent[0], "");
  EXPECT_TRUE(boxes.texts().empty());
}

}  // namespace
}  // namespace kelvorn::test
