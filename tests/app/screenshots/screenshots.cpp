// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the dialogs for the documentation, into the folder
// KELVORN_SCREENSHOT_DIR names, best on a real X server so that the
// desktop's fonts are used: scripts/screenshots runs it so. Not a test: it
// checks only that every picture was taken.
#include <QAbstractItemView>
#include <QComboBox>
#include <QScreen>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <thread>

#include "tests/support/stick_speed_device.h"

#include "app/about_dlg.h"
#include "app/layout_picture_widget.h"
#include "job/prepared_run.h"
#include "app/main_dlg.h"
#include "app/settings_dlg.h"
#include "settings/settings_store.h"
#include "os/disk_namespace.h"
#include "res/resource.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_disk_list.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {
namespace {


class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("KELVORN_SCREENSHOT_DIR");
    ASSERT_TRUE(folder && *folder) << "KELVORN_SCREENSHOT_DIR names no folder (run scripts/screenshots)";
    out = folder;
    std::filesystem::create_directories(out);
  }
  void save(QWidget& window, const std::string& name) {
    show_active(window);
    QTest::qWait(200);
    EXPECT_TRUE(window.grab().save(QString::fromStdString(out + "/" + name), "PNG"));
  }
  std::string out;
};

TEST_F(Screenshots, Dialogs) {
  TempDir dir("shots");
  std::filesystem::resize_file((std::ofstream(dir.path() + "/disk1.img"), dir.path() + "/disk1.img"),
                               16ull << 30);
  FileSettingsStore store(dir.path() + "/kelvorn.ini");

  // Image disks with the identities of the sticks they stand for.
  FakeDiskList disks;
  disks.entries = {FakeDiskList::disk(0, 500ull << 30, false, "ATA", "Samsung SSD 860", "sda"),
                   FakeDiskList::disk(1, 16ull << 30, true, "SanDisk", "Ultra Fit USB 3.1 Flash Drive", "sdb"),
                   FakeDiskList::disk(2, 8ull << 30, true, "Kingston", "DataTraveler 3.0", "sdc")};
  CMainDlg main(store, DiskSource::images(dir.path()), nullptr, &disks);
  save(main, "main-dialog.png");
  // The list open: each entry whole, however long its identity.
  main.disk_list->showPopup();
  QTest::qWait(200);
  const QRect area = main.frameGeometry().united(main.disk_list->view()->window()->geometry()).adjusted(0, 0, 8, 8);
  EXPECT_TRUE(main.screen()
                  ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                  .save(QString::fromStdString(out + "/main-dialog-list.png"), "PNG"));
  main.disk_list->hidePopup();

  CSettingsDlg plan(1, &main);
  plan.m_nCount = 5;
  plan.m_nType[2] = 0;
  plan.m_strLabel[2] = "MUSIC";
  save(plan, "settings-plan-mode.png");
  plan.reject();

  // 16 GiB on 255 heads and 63 sectors: 2088 cylinders, 522 for each of four.
  CSettingsDlg sizes(0, &main);
  sizes.m_nCount = 4;
  sizes.m_nBytesPerCylinder = 8225280;
  for (int r = 0; r < 4; ++r) sizes.m_nSize[r] = 522;
  sizes.m_nSize[0] = 100;
  sizes.m_nSize[3] = 944;
  save(sizes, "settings-size-mode.png");
  sizes.reject();

  CAboutDlg about(&main);
  save(about, "about-box.png");
  about.reject();
  main.reject();
}

// The layout picture alone, as the warning shows a run's new layout on a
// 16 GiB stick: one partition; four of different sizes on an MBR's cylinders;
// eight of the three file systems on a GPT's 1 MiB steps.
TEST_F(Screenshots, LayoutPictures) {
  struct Picture {
    const char* name;
    int count;
    TableKind table;
    std::vector<std::int32_t> cylinders;  // none: equal shares
    std::vector<PartitionType> types;
  } pictures[] = {
      {"layout-1.png", 1, TableKind::Mbr, {}, {kTypeFat32}},
      {"layout-4.png", 4, TableKind::Mbr, {100, 522, 522, 944}, {kTypeFat32, kTypeExt2, kTypeExt2, kTypeExt2}},
      {"layout-8.png", 8, TableKind::Gpt, {40, 400, 200, 200, 300, 300, 400, 248},
       {kTypeFat32, kTypeExfat, kTypeExt2, kTypeExt2, kTypeExfat, kTypeFat32, kTypeExt2, kTypeExfat}},
  };
  DiskGeometryEx geometry{};
  geometry.Geometry = {2088, RemovableMedia, 255, 63, 512};
  geometry.DiskSize = static_cast<std::int64_t>(16ull << 30);
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    PartitionPlan plan;
    plan.count = p.count;
    plan.table = p.table;
    if (p.count == 1) plan.labels[0] = "STICK";
    for (int k = 0; k < p.count; ++k) plan.types[k] = p.types[k];
    RunSizes sizes = equal_sizes(plan, geometry.Geometry);
    for (std::size_t k = 0; k < p.cylinders.size(); ++k) sizes.cylinders[k] = p.cylinders[k];
    const Preparation prepared = prepare(plan, sizes, geometry, 1);
    ASSERT_TRUE(prepared.run) << (prepared.refusal ? prepared.refusal->message() : "");
    FormatWarning warning;
    warning.disk_size = static_cast<std::uint64_t>(geometry.DiskSize);
    warning.planned = planned_partitions(plan, prepared.run->table);
    LayoutPictureWidget widget;
    widget.set_picture(planned_picture(warning));
    widget.resize(640, widget.sizeHint().height());
    save(widget, p.name);
  }
}

// A run in image mode, pictured while it formats, and the warning for a fixed
// disk (the real message box, answered No).
TEST_F(Screenshots, RunInProgressAndFixedDiskWarning) {
  TempDir dir("shots");
  for (const char* name : {"disk0.fixed.img", "disk1.img"})
    std::filesystem::resize_file((std::ofstream(dir.path() + "/" + name), dir.path() + "/" + name), 16ull << 30);
  FileSettingsStore store(dir.path() + "/kelvorn.ini");
  FakeDiskList disks;
  disks.entries = {FakeDiskList::disk(0, 16ull << 30, false, "ATA", "Samsung SSD 860", "sda"),
                   FakeDiskList::disk(1, 16ull << 30, true, "SanDisk", "Ultra", "sdb")};
  const DiskSource images = DiskSource::images(dir.path());
  const DiskSource stick_speed([&images](int n, bool write) -> std::unique_ptr<DiskDevice> {
    std::unique_ptr<DiskDevice> device = images.open(n, write).value_or(nullptr);
    if (!device || n != 1) return device;
    return std::make_unique<test::StickSpeedDevice>(std::move(device), std::chrono::milliseconds(4));
  });
  CMainDlg main(store, stick_speed, nullptr, &disks);
  show_active(main);

  // The warning is answered Yes for the stick, and its run pictured once it
  // shows the time left, then stopped with Cancel (its box answered OK).
  bool pictured = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      // Every warning before formatting: the stick's is answered Yes, the fixed disk's No.
      const bool warning = box->icon() == QMessageBox::Warning;
      const bool fixed = warning && box->text().contains("not removable");
      if (warning) {
        const std::string name = fixed ? "/fixed-disk-warning.png" : "/format-warning.png";
        EXPECT_TRUE(box->grab().save(QString::fromStdString(out + name), "PNG"));
      }
      for (QMessageBox::StandardButton answer : {fixed ? QMessageBox::No : QMessageBox::Yes, QMessageBox::Ok}) {
        if (QAbstractButton* button = box->button(answer)) return button->click();
      }
      return;
    }
    if (!pictured && main.progress->isVisible() && main.progress->value() >= 150 &&
        main.item_text(res::IDC_STATUS).endsWith(" left")) {
      pictured = main.grab().save(QString::fromStdString(out + "/run-in-progress.png"), "PNG");
      if (pictured) main.OnCancelRun();
    }
  });
  watcher.start(2);
  main.disk_list->setCurrentIndex(0);
  QTest::mouseClick(main.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton);
  EXPECT_TRUE(pictured) << "the run ended before it could be pictured";

  // After "Show All" (Yes to its question), Format on the fixed disk: the warning, answered No.
  auto* show_all = main.control_as<QPushButton>(res::IDC_SHOW_ALL);
  QTest::mouseClick(show_all, Qt::LeftButton);
  main.disk_list->setCurrentIndex(0);
  QTest::mouseClick(main.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton);
  watcher.stop();
  EXPECT_TRUE(std::filesystem::exists(out + "/fixed-disk-warning.png"));
  main.reject();
}

}  // namespace
}  // namespace kelvorn::test
