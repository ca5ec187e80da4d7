// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on an image disk: pick the disk, plan five partitions in
// "Settings...", press "Format", enter sizes, answer Yes, and let the standard
// checkers judge the table and every file system.
#include <QCheckBox>
#include <QEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include "app/main_dlg.h"
#include "app/settings_dlg.h"
#include "settings/settings_store.h"
#include "os/disk_namespace.h"
#include "res/resource.h"
#include "tests/app/app_test_support.h"
#include "tests/support/image_partitions.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {
namespace {

// Returns the whole file as it stands, line ends included. A file that cannot be opened gives an
// empty string, not an error.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EndToEnd, FormatsFivePartitionsOnAnImageDisk) {
  for (const char* tool : {"sfdisk", "fsck.fat", "e2fsck", "blkid"})
    if (!have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
  TempDir dir("e2e");
  const std::string image = dir.path() + "/disk1.img";
  // The temporary stream creates the empty file and the comma passes the path on; resize_file then
  // gives it its length without writing data. A cylinder is 255 * 63 * 512 = 8225280 bytes, so
  // 1073741824 bytes hold 130 whole cylinders and part of another.
  std::filesystem::resize_file((std::ofstream(image), image), 1ull << 30);  // 130 cylinders
  std::filesystem::resize_file((std::ofstream(dir.path() + "/disk0.fixed.img"), dir.path() + "/disk0.fixed.img"),
                               64ull << 20);
  const std::string store_path = dir.path() + "/kelvorn.ini";
  FileSettingsStore store(store_path);
  BoxRecorder boxes;  // answers the warning with Yes

  // The null arguments leave the window without a disk list provider, so the entry's text below
  // has no vendor or model.
  CMainDlg dlg(store, DiskSource::images(dir.path()), nullptr, nullptr, boxes.handler());
  show_active(dlg);
  // The fixed disk is in the folder too, so a count of 1 shows that it is left out of the list.
  ASSERT_EQ(dlg.disk_list->count(), 1);
  EXPECT_EQ(dlg.disk_list->currentText(), "Disk 1 (1.00 GB)");

  with_modal<CSettingsDlg>(
      [](CSettingsDlg& s) {
        auto* count = s.control_as<QComboBox>(res::IDC_COUNT);
        count->setCurrentIndex(4);
        // setCurrentIndex() from code does not emit activated(), which Qt keeps for a choice made
        // by the user, so the signal is sent by hand. Index 4 stands for five partitions.
        emit count->activated(4);
        s.control_as<QComboBox>(res::kRowIds[2].type)->setCurrentIndex(0);  // FAT32 in a primary
        s.control_as<QComboBox>(res::kRowIds[4].type)->setCurrentIndex(0);  // and in a logical partition
        s.control_as<QLineEdit>(res::kRowIds[4].label)->setText("LAST");
        // With this box ticked, "Format" opens the settings dialog again to ask for sizes, which
        // the second with_modal() below relies on.
        QTest::mouseClick(s.control_as<QCheckBox>(res::IDC_DIFFERENT_SIZES), Qt::LeftButton);
        QTest::mouseClick(s.control_as<QPushButton>(res::IDC_OK_BUTTON), Qt::LeftButton);
      },
      [&] { QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_SETTINGS), Qt::LeftButton); });
  ASSERT_EQ(dlg.plan.count, 5);
  // Taken after "Settings..." has closed, so that the comparison after the run shows a write made
  // by "Format".
  const std::string stored = file_text(store_path);

  // While the partitions are formatted the window is disabled and cannot be closed.
  bool close_tried = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (!dlg.isEnabled() && !close_tried) {
      // Set before close() because both the timer and the event filter call this code; the window
      // is to be closed once at most.
      close_tried = true;
      dlg.close();
    }
  });
  closer.start(20);
  // A run on this small image can end within one tick of the timer: the
  // moment the window is disabled is caught as it happens too.
  struct OnEnabledChange : QObject {
    std::function<void()> attempt;
    bool eventFilter(QObject*, QEvent* event) override {
      // EnabledChange comes when the window is enabled again as well; attempt() looks at
      // isEnabled() and acts just on the disabling.
      if (event->type() == QEvent::EnabledChange) attempt();
      return false;
    }
  } on_disable;
  on_disable.attempt = [&] {
    if (!dlg.isEnabled() && !close_tried) {
      close_tried = true;
      dlg.close();
    }
  };
  dlg.installEventFilter(&on_disable);
  with_modal<CSettingsDlg>(
      [](CSettingsDlg& s) {
        EXPECT_EQ(s.m_nTotalCylinders, 130);
        show_active(s);
        type_and_tab(s.control(res::kRowIds[0].size), "30");
        // The sizes must still add up to the disk: 130 - 30 - 22 leaves 78 cylinders for the three
        // middle rows.
        EXPECT_EQ(s.item_text(res::kRowIds[4].size), "22");
        QTest::mouseClick(s.control_as<QPushButton>(res::IDC_OK_BUTTON), Qt::LeftButton);
      },
      [&] { QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton); });

  closer.stop();
  dlg.removeEventFilter(&on_disable);
  EXPECT_TRUE(close_tried);
  EXPECT_TRUE(dlg.isVisible());
  const std::vector<BoxRecorder::Box> shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(boxes.texts());
  // rfind() with position 0 tests for a prefix, so what follows the image path is left open here.
  EXPECT_EQ(shown[0].request.text.rfind("Disk 1 (1.00 GB)\n\nWARNING: All data on Disk 1 will be deleted!\n"
                                        "Do you really want to format Disk 1 ?\n\n" +
                                            image + "\n\n",
                                        0),
            0u)
      << shown[0].request.text;
  EXPECT_EQ(shown[0].request.icon, MessageIcon::Warning);
  EXPECT_EQ(shown[0].request.default_button, BoxAnswer::No);
  EXPECT_EQ(shown[1].request.text, "USB Stick successfully formatted");
  EXPECT_EQ(shown[1].request.icon, MessageIcon::Information);
  EXPECT_EQ(dlg.item_text(res::IDC_STATUS), "");
  EXPECT_TRUE(dlg.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(file_text(store_path), stored) << "Format wrote the settings store";

  std::string dump;
  std::vector<DumpedPartition> parts = sfdisk_partitions(image, 512, &dump);
  // Five partitions need an extended one to hold the logical ones. That container (type 0x05 or
  // 0x0F) is in the dump too and is dropped, so that the index k matches the partition's row.
  std::erase_if(parts, [](const DumpedPartition& p) { return p.type == 0x05 || p.type == 0x0F; });
  ASSERT_EQ(parts.size(), 5u) << dump;
  const int types[5] = {0x0B, 0x83, 0x0B, 0x83, 0x0B};
  const std::string labels[5] = {"SWAP", "KOLU1", "KOLU2", "KOLU3", "LAST"};
  // The partition ends on a cylinder boundary: 30 * 255 * 63 = 481950 sectors from the start of
  // the disk, less those that lie before its first sector.
  EXPECT_EQ(parts[0].size, 30u * 255 * 63 - parts[0].start) << dump;
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE("partition " + std::to_string(k + 1));
    EXPECT_EQ(parts[k].type, types[k]) << dump;
    const std::string part = dir.path() + "/part" + std::to_string(k + 1);
    // The checkers expect a file system at the start of their file, so the partition is copied
    // out; the table counts sectors of 512 bytes, the copy takes bytes.
    ASSERT_TRUE(extract_sparse_range(image, parts[k].start * 512, parts[k].size * 512, part));
    const bool fat = types[k] == 0x0B;
    // With -n neither checker repairs anything, so exit code 0 means that the file system was
    // right as written; -f makes e2fsck look even at one marked clean.
    CommandResult check = fat ? run_command({"fsck.fat", "-n", part}) : run_command({"e2fsck", "-fn", part});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    CommandResult probe = run_command({"blkid", "-p", "-o", "value", "-s", "TYPE", part});
    EXPECT_EQ(probe.output.substr(0, probe.output.find('\n')), fat ? "vfat" : "ext2");
    CommandResult label = run_command({"blkid", "-p", "-o", "value", "-s", "LABEL", part});
    EXPECT_EQ(label.output.substr(0, label.output.find('\n')), labels[k]);
    std::filesystem::remove(part);
  }
}

}  // namespace
}  // namespace kelvorn::test
