// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven through its controls: the disk list over image disks,
// "Show All", the keyboard, the About entry, "Settings..." and the store, and
// the window as the format job's host across threads.
#include "app/main_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/about_dlg.h"
#include "app/settings_dlg.h"
#include "tests/app/app_test_support.h"
#include "settings/settings_store.h"
#include "os/disk_namespace.h"
#include "res/resource.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {
namespace {

// Fake disks are image files in a temp folder, and a main window built over them gets synthetic
// clicks, keys and context menu events. The results are read back from the controls, the plan, the
// recorded message boxes and the settings file. A window shows an image added after its
// construction once its list is refreshed. Modal dialogs are driven with two callbacks, one acting
// on the open dialog and one opening it. The last two tests run a step on a second thread and
// check what the window does meanwhile.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// Image mode over a temp folder, with a settings store file in it.
class MainDlgTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, not in the order written here: dir has to stay
  // declared above images, store_path and store, which use its path. Destruction runs in reverse,
  // so the folder outlives the store.
  MainDlgTest() : store_path(dir.path() + "/kelvorn.ini"), store(store_path) {}

  void add_image(const std::string& name, std::uint64_t size) {
    // The comma expression first creates an empty file through a temporary stream, then yields the
    // path to resize_file. The file is grown without writing data, so on file systems with sparse
    // files even a 40 GiB disk takes almost no space.
    std::filesystem::resize_file((std::ofstream(dir.path() + "/" + name), dir.path() + "/" + name), size);
  }
  // Pairs the shown text with the drive number kept as item data. The number is not the list
  // index: disk 7 can sit at index 1.
  static std::vector<std::pair<QString, int>> entries(const CMainDlg& dlg) {
    std::vector<std::pair<QString, int>> out;
    for (int i = 0; i < dlg.disk_list->count(); ++i)
      out.emplace_back(dlg.disk_list->itemText(i), dlg.disk_list->itemData(i).toInt());
    return out;
  }

  TempDir dir{"app"};
  DiskSource images = DiskSource::images(dir.path());
  std::string store_path;
  FileSettingsStore store;
  // Its handler takes the place of real message boxes in the windows built here: it records the
  // request and replies from answers, so no box waits for a user.
  BoxRecorder boxes;
};

using Entries = std::vector<std::pair<QString, int>>;

TEST_F(MainDlgTest, DiskListCarriesDriveNumbersAndShowAllRebuildsIt) {
  // The number in the file name becomes the drive number, and ".fixed" marks a disk that is left
  // out until all disks are asked for.
  add_image("disk1.fixed.img", 2 * kGiB);
  add_image("disk2.img", 64 * kMiB);
  add_image("disk7.img", 40 * kGiB);
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  EXPECT_EQ(entries(dlg), (Entries{{"Disk 2 (64.00 MB)", 2}, {"Disk 7 (40.00 GB)", 7}}));
  // Disk 2 is preselected; the 40 GiB disk is listed but too large to be chosen without the user.
  EXPECT_EQ(dlg.disk_list->currentIndex(), 0);

  // The answer has to be in place before the click, because the question is asked and answered
  // while the click is handled.
  boxes.answers = {BoxAnswer::No};
  QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_SHOW_ALL), Qt::LeftButton);
  // An assertion that ends the test here, since the next line reads element 0.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  const BoxRequest question = boxes.boxes()[0].request;
  EXPECT_EQ(question.text, "Only removable disks are shown in the list.\n\nDo you really want to list all disks ?");
  EXPECT_EQ(question.icon, MessageIcon::Question);
  EXPECT_EQ(question.buttons, BoxButtons::YesNo);
  // After No, the list, the flag and the button are as they were before the click.
  EXPECT_EQ(dlg.disk_list->count(), 2);
  EXPECT_FALSE(dlg.show_all());
  EXPECT_TRUE(dlg.control(res::IDC_SHOW_ALL)->isVisible());

  boxes.answers = {BoxAnswer::Yes};
  QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_SHOW_ALL), Qt::LeftButton);
  // Disk 1 is sorted in at the front, which moves disk 2 from index 0 to index 1.
  EXPECT_EQ(entries(dlg),
            (Entries{{"Disk 1 (2.00 GB) - fixed", 1}, {"Disk 2 (64.00 MB)", 2}, {"Disk 7 (40.00 GB)", 7}}));
  EXPECT_EQ(dlg.disk_list->currentIndex(), 1);  // still the stick: a fixed disk is never selected by itself
  EXPECT_TRUE(dlg.show_all());
  // The button stays, as a way back to the removable disks, which asks nothing.
  EXPECT_TRUE(dlg.control(res::IDC_SHOW_ALL)->isVisible());
  EXPECT_EQ(dlg.item_text(res::IDC_SHOW_ALL), "Removable Only");
  // Drops the recorded question, so that the emptiness check below speaks for the way back alone.
  boxes.clear();
  QTest::keyClick(&dlg, Qt::Key_R, Qt::AltModifier);
  // The shortcut may take effect after keyClick has returned, so the test waits up to two seconds
  // for the flag to change.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.show_all(); }, 2000));
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(entries(dlg), (Entries{{"Disk 2 (64.00 MB)", 2}, {"Disk 7 (40.00 GB)", 7}}));
  EXPECT_EQ(dlg.item_text(res::IDC_SHOW_ALL), "Show All");
}

// No stick: Format is disabled, and the line under the list says what to do;
// a stick plugged in enables it.
TEST_F(MainDlgTest, NoDiskDisablesFormatAndSaysWhatToDo) {
  // A fixed disk alone leaves the default list empty although a disk exists.
  add_image("disk1.fixed.img", 2 * kGiB);
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  EXPECT_EQ(dlg.disk_list->count(), 0);
  EXPECT_FALSE(dlg.control(res::IDC_FORMAT)->isEnabled());
  // The hint is searched for by its text among all labels of the window; on failure the texts
  // found are printed.
  QStringList lines;
  for (const QLabel* label : dlg.findChildren<QLabel*>()) lines << label->text();
  EXPECT_TRUE(lines.contains("No USB stick found: plug one in, or Show All to list every disk"))
      << lines.join('|').toStdString();
  add_image("disk2.img", 64 * kMiB);
  // The same window is refreshed, not built anew, so this checks that a refresh also updates the
  // state of the Format button.
  dlg.refresh_disk_list();
  EXPECT_EQ(dlg.disk_list->count(), 1);
  EXPECT_TRUE(dlg.control(res::IDC_FORMAT)->isEnabled());
}

TEST_F(MainDlgTest, NothingSelectedWhenEveryDiskIsLarge) {
  // At 33 GiB the disk is still listed, but it is over the size up to which a disk gets selected
  // by itself.
  add_image("disk0.img", 33 * kGiB);
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  EXPECT_EQ(dlg.disk_list->count(), 1);
  EXPECT_EQ(dlg.disk_list->currentIndex(), -1);
  // A disabled button would ignore the click, so the box also shows that Format stays enabled when
  // the list has entries but no selection.
  QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Please select Disk"});
  EXPECT_EQ(boxes.boxes()[0].request.buttons, BoxButtons::Ok);
  // "Check capacity..." is a button of the window too, not only in the list's menu.
  boxes.clear();
  // The capacity check has the same guard as Format: without a selection it asks for a disk and
  // goes no further.
  auto* check = dlg.control_as<QPushButton>(res::IDC_CHECK_CAPACITY);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->text(), "&Check capacity...");
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Please select Disk"});
}

// The controls are wide enough for their texts: "Removable Only" on the Show
// All button, and a disk entry with its identity in the closed list.
TEST_F(MainDlgTest, ButtonsAndTheListHoldTheirTexts) {
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  auto* show_all = dlg.control_as<QPushButton>(res::IDC_SHOW_ALL);
  // Measured with the widget's own font, so the check follows the font in use; 8 pixels have to
  // remain beside the text.
  EXPECT_LE(show_all->fontMetrics().horizontalAdvance(QStringLiteral("Removable Only")) + 8, show_all->width());
  // The sample is a long entry with a two-digit drive number, a four-digit size and a device path.
  // It has to fit in the width of the list less 24 pixels.
  EXPECT_LE(dlg.disk_list->fontMetrics().horizontalAdvance(QStringLiteral("Disk 12 (1024.00 GB) - SanDisk Ultra, /dev/sdb")),
            dlg.disk_list->width() - 24);
}

TEST_F(MainDlgTest, EnterDoesNothingEscapeAndExitEndTheProgram) {
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  // With the focus on the list, Return goes to the combo box first and reaches the dialog if the
  // box does not use it. A QDialog would normally press its default button then.
  dlg.disk_list->setFocus();
  QTest::keyClick(dlg.disk_list, Qt::Key_Return);
  // Qt gives the keypad's Enter a key code of its own, so both keys are tried.
  QTest::keyClick(&dlg, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(dlg.isVisible());
  QTest::keyClick(dlg.disk_list, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);

  // Escape has closed the first window, so the Exit button needs a new one.
  CMainDlg again(store, images, nullptr, nullptr, boxes.handler());
  show_active(again);
  QTest::mouseClick(again.control_as<QPushButton>(res::IDCANCEL), Qt::LeftButton);
  EXPECT_FALSE(again.isVisible());
  // The OK control exists but is hidden, which leaves Exit as the visible way out.
  EXPECT_FALSE(again.control(res::IDOK)->isVisible());
  EXPECT_EQ(again.item_text(res::IDCANCEL), "Exit");
}

TEST_F(MainDlgTest, ContextMenuOpensTheAboutBox) {
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  QString entry;
  QTimer menu_timer;
  // The open menu holds up the code that sent the event, so a timer polls for it from inside the
  // menu's event loop.
  QObject::connect(&menu_timer, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && entry.isEmpty()) {
      // The text is stored before the trigger: once entry is filled, later timer ticks leave the
      // menu alone, even while the About box is open.
      entry = menu->actions().value(0)->text();
      menu->actions().value(0)->trigger();
      menu->close();
    }
  });
  menu_timer.start(10);
  with_modal<CAboutDlg>(
      [&](CAboutDlg& about) {
        EXPECT_EQ(about.windowTitle(), "About Kelvorn");
        QStringList texts;
        for (QLabel* label : about.findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains("Kelvorn Version 1.4"));
        QTest::mouseClick(about.control_as<QPushButton>(res::IDOK), Qt::LeftButton);
      },
      [&] {
        // The event carries the position twice, in window and in screen coordinates, and is sent
        // straight to the window without a real mouse.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), dlg.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&dlg, &event);
      });
  EXPECT_EQ(entry, "&About Kelvorn...");
  EXPECT_TRUE(dlg.isVisible());
}

TEST_F(MainDlgTest, F1OpensTheAboutBox) {
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  // Stays false if the About box never appears, so the test cannot pass without it.
  bool opened = false;
  with_modal<CAboutDlg>(
      [&](CAboutDlg& about) {
        opened = true;
        QTest::mouseClick(about.control_as<QPushButton>(res::IDOK), Qt::LeftButton);
      },
      [&] { QTest::keyClick(&dlg, Qt::Key_F1); });
  EXPECT_TRUE(opened);
}

// Over the disk list, the context menu offers "Check capacity..." too; it
// checks the selected disk (an image file here: named as not checked).
TEST_F(MainDlgTest, DiskListContextMenuChecksTheCapacity) {
  add_image("disk2.img", 64 * kMiB);
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  QStringList menu_entries;
  QTimer menu_timer;
  QObject::connect(&menu_timer, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu_entries.isEmpty()) {
      for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) menu_entries << action->text();
      }
      // Unlike in the About test, the menu is closed before the action is triggered, so the check
      // does not run under an open popup. last() relies on "Check capacity..." being the final
      // entry.
      menu->close();
      menu->actions().last()->trigger();
    }
  });
  menu_timer.start(10);
  const QPoint inside = dlg.disk_list->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, inside, dlg.disk_list->mapToGlobal(inside));
  // The entries are read right after this call, so the menu has to open and close within it.
  QApplication::sendEvent(dlg.disk_list, &event);
  menu_timer.stop();
  ASSERT_FALSE(menu_entries.isEmpty());
  EXPECT_EQ(menu_entries, QStringList({"&About Kelvorn...", "Refresh", "Check capacity..."}));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Disk 2 is an image file: not checked"});
  EXPECT_TRUE(dlg.isEnabled());
}

// F5 reads the list anew, for a system that does not tell when disks come and
// go; the selection stays on its disk.
TEST_F(MainDlgTest, F5ReadsTheListAnew) {
  add_image("disk3.img", 64 * kMiB);
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  ASSERT_EQ(entries(dlg), (Entries{{"Disk 3 (64.00 MB)", 3}}));
  add_image("disk2.img", 128 * kMiB);
  // A new image file alone changes nothing in the open window; the key press below does.
  EXPECT_EQ(dlg.disk_list->count(), 1);
  QTest::keyClick(dlg.disk_list, Qt::Key_F5);
  EXPECT_EQ(entries(dlg), (Entries{{"Disk 2 (128.00 MB)", 2}, {"Disk 3 (64.00 MB)", 3}}));
  // The disk number is compared, not the index, which moves from 0 to 1 as disk 2 is sorted in
  // front. Disk 2 is small enough to be preselected, so a 3 here means the old selection was kept.
  EXPECT_EQ(dlg.disk_list->currentData().toInt(), 3);
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(MainDlgTest, SettingsStoresOnlyOnOkAndThenEveryKey) {
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  auto settings = [&] { QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_SETTINGS), Qt::LeftButton); };

  with_modal<CSettingsDlg>(
      [](CSettingsDlg& s) {
        auto* count = s.control_as<QComboBox>(res::IDC_COUNT);
        count->setCurrentIndex(5);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so the test emits it
        // itself. Index 5 stands for six partitions, as index 1 stands for two below.
        emit count->activated(5);
        QTest::mouseClick(s.control_as<QPushButton>(res::IDCANCEL), Qt::LeftButton);
      },
      settings);
  // Cancel drops the choice of six: the plan keeps its default of four, and the store file is
  // missing or empty.
  EXPECT_EQ(dlg.plan.count, 4);
  EXPECT_FALSE(std::filesystem::exists(store_path) && std::filesystem::file_size(store_path) > 0);

  // OK with nothing changed still writes every key.
  with_modal<CSettingsDlg>(
      [](CSettingsDlg& s) {
        EXPECT_TRUE(s.m_bPlanMode);
        QTest::mouseClick(s.control_as<QPushButton>(res::IDC_OK_BUTTON), Qt::LeftButton);
      },
      settings);
  // A second store object reads the file itself, not values held by the window's store. The
  // default "?" would reveal a missing key, as no expected value equals it.
  FileSettingsStore check(store_path);
  EXPECT_EQ(check.read_text("Settings", "Partitions", "?"), "4");
  EXPECT_EQ(check.read_text("Settings", "Sizes", "?"), "0");
  // All eight rows are stored, although the plan uses four partitions.
  EXPECT_EQ(check.read_text("Settings", "Type8", "?"), "1");
  EXPECT_EQ(check.read_text("Settings", "Label8", "?"), "KOLU7");

  with_modal<CSettingsDlg>(
      [](CSettingsDlg& s) {
        auto* count = s.control_as<QComboBox>(res::IDC_COUNT);
        count->setCurrentIndex(1);
        emit count->activated(1);
        QTest::mouseClick(s.control_as<QCheckBox>(res::IDC_DIFFERENT_SIZES), Qt::LeftButton);
        // Row arrays count from 0 and store keys from 1, so row 1 is labels[1] in the plan and
        // Label2 in the file.
        s.control_as<QLineEdit>(res::kRowIds[1].label)->setText("DATA");
        QTest::mouseClick(s.control_as<QPushButton>(res::IDC_OK_BUTTON), Qt::LeftButton);
      },
      settings);
  EXPECT_EQ(dlg.plan.count, 2);
  EXPECT_TRUE(dlg.plan.different_sizes);
  EXPECT_EQ(dlg.plan.labels[1], "DATA");
  FileSettingsStore after(store_path);
  EXPECT_EQ(after.read_text("Settings", "Partitions", "?"), "2");
  EXPECT_EQ(after.read_text("Settings", "Sizes", "?"), "1");
  EXPECT_EQ(after.read_text("Settings", "Label2", "?"), "DATA");
  // Row 3 lies beyond the two partitions in use, yet it keeps its default label in the store.
  EXPECT_EQ(after.read_text("Settings", "Label3", "?"), "KOLU2");
}

TEST_F(MainDlgTest, SettingsDialogOpensWithThePlanIncludingAnUnknownType) {
  // Both values have to be stored before the window is built, so that its plan starts from them.
  // Type 7 matches no choice in the dialog; the empty label is a stored value and must not be
  // replaced by the default.
  store.write_text("Settings", "Type3", "7");
  store.write_text("Settings", "Label2", "");
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  with_modal<CSettingsDlg>(
      [](CSettingsDlg& s) {
        EXPECT_EQ(s.control_as<QComboBox>(res::kRowIds[2].type)->currentIndex(), -1);
        EXPECT_EQ(s.item_text(res::kRowIds[1].label), "");
        QTest::mouseClick(s.control_as<QPushButton>(res::IDC_OK_BUTTON), Qt::LeftButton);
      },
      [&] { QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_SETTINGS), Qt::LeftButton); });
  EXPECT_EQ(dlg.plan.types[2], -1);
  // OK writes the plan's -1 over the stored 7, so an unknown type does not survive a confirmed
  // dialog.
  EXPECT_EQ(FileSettingsStore(store_path).read_text("Settings", "Type3", "?"), "-1");
}

// A first run on a fresh account: no ~/.config yet. OK in the settings dialog
// makes the store's folders (owner only) and stores the plan; with ~/.config
// a file, the box names the reason and nothing else is changed.
TEST(FreshAccount, SettingsOkStoresThePlanWithoutAConfigFolder) {
  TempDir home("fresh-home");
  const std::string config = home.path() + "/.config";
  const char* kept = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv and unsetenv may invalidate the pointer from getenv.
  // Afterwards the pointer only tells whether the variable was set.
  const std::string kept_config = kept ? kept : "";
  const char* kept_home_value = std::getenv("HOME");
  const std::string kept_home = kept_home_value ? kept_home_value : "";
  // The environment has to be changed before a store is built without a path, since such a store
  // derives its path from it. With XDG_CONFIG_HOME unset, that is the .config folder under HOME.
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  const DiskSource images = DiskSource::images(home.path());
  for (bool config_is_a_file : {false, true}) {
    SCOPED_TRACE(config_is_a_file ? "~/.config is a file" : "no ~/.config");
    // Removes the folders the first round created, so that the second can put a file in their
    // place.
    std::filesystem::remove_all(config);
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // store is built.
    if (config_is_a_file) std::ofstream(config) << "not a folder";
    FileSettingsStore store;
    EXPECT_EQ(store.path(), config + "/kelvorn/kelvorn.ini");
    BoxRecorder boxes;
    CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
    show_active(dlg);
    with_modal<CSettingsDlg>(
        [](CSettingsDlg& s) {
          auto* count = s.control_as<QComboBox>(res::IDC_COUNT);
          count->setCurrentIndex(2);
          emit count->activated(2);
          QTest::mouseClick(s.control_as<QPushButton>(res::IDC_OK_BUTTON), Qt::LeftButton);
        },
        [&] { QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_SETTINGS), Qt::LeftButton); });
    if (!config_is_a_file) {
      // The message after << is evaluated only when the check fails, so texts()[0] is not read
      // from an empty list.
      EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
      EXPECT_EQ(FileSettingsStore(config + "/kelvorn/kelvorn.ini").read_text("Settings", "Partitions", "?"), "3");
      // Both levels are checked, as both were created by the store; owner_all alone means no
      // rights for group or others.
      for (const std::string& folder : {config, config + "/kelvorn"}) {
        EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all) << folder;
      }
    } else {
      ASSERT_EQ(boxes.texts().size(), 1u);
      EXPECT_EQ(boxes.texts()[0], "can't store the plan in " + config + "/kelvorn/kelvorn.ini: Not a directory");
      EXPECT_TRUE(std::filesystem::is_regular_file(config));
      // The 12 bytes are the length of "not a folder": the failed store left the file as it was.
      EXPECT_EQ(std::filesystem::file_size(config), 12u);
    }
  }
  setenv("HOME", kept_home.c_str(), 1);
  if (kept) setenv("XDG_CONFIG_HOME", kept_config.c_str(), 1);
}

TEST_F(MainDlgTest, SizesDialogCancelledWritesNothing) {
  add_image("disk3.img", 1 * kGiB);
  // With different sizes switched on, Format opens the sizes dialog before it touches the disk.
  store.write_text("Settings", "Sizes", "1");
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  with_modal<CSettingsDlg>(
      [](CSettingsDlg& s) {
        // The same dialog class serves both uses: here it edits the sizes for one disk, not the
        // stored plan.
        EXPECT_FALSE(s.m_bPlanMode);
        EXPECT_EQ(s.m_nCount, 4);
        // One cylinder is 255 heads times 63 sectors times 512 bytes. 1 GiB holds 130 whole
        // cylinders; split over 4 rows this gives 32 each, and the 2 left over are dropped from
        // the total.
        EXPECT_EQ(s.m_nBytesPerCylinder, 8225280);
        EXPECT_EQ(s.m_nTotalCylinders, 128);  // 130 cylinders in 4 rows of 32
        EXPECT_EQ(s.item_text(res::kRowIds[0].size), "32");
        QTest::mouseClick(s.control_as<QPushButton>(res::IDCANCEL), Qt::LeftButton);
      },
      [&] { QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton); });
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(dlg.item_text(res::IDC_STATUS), "");
  std::ifstream image(dir.path() + "/disk3.img", std::ios::binary);
  std::vector<char> mbr(512);
  image.read(mbr.data(), 512);
  // The image was created without data, so 512 zero bytes mean that no partition table was
  // written.
  EXPECT_EQ(std::count(mbr.begin(), mbr.end(), 0), 512);
  EXPECT_TRUE(dlg.isEnabled());
}

TEST_F(MainDlgTest, WorkerTextsAndBoxesRunOnTheGuiThread) {
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  // The step runs on another thread, and the call returns after it has ended, so the checks below
  // can follow directly.
  dlg.run_off_window([&] {
    dlg.set_status("Formatting Partition 1 FAT32 (SWAP) ...");
    dlg.working(true);
    dlg.show_message("can't write", MessageIcon::None);
    dlg.working(false);
  });
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_TRUE(boxes.boxes()[0].on_gui_thread);
  EXPECT_EQ(dlg.item_text(res::IDC_STATUS), "Formatting Partition 1 FAT32 (SWAP) ...");
  // The working(true) and working(false) calls have to balance: a busy cursor left on the stack
  // would show up here.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(dlg.isEnabled());
}

// A step that blocks on the system (a service's answer, a wait for a held
// disk) runs off the window's thread: the window goes on serving its events
// (a status text posted meanwhile arrives) and takes no input until it ends.
TEST_F(MainDlgTest, AStepThatBlocksRunsOffTheWindowThread) {
  CMainDlg dlg(store, images, nullptr, nullptr, boxes.handler());
  show_active(dlg);
  // Atomic because the window's thread sets it while the step polls it from its own thread.
  std::atomic<bool> served{false};
  // Starts as true, the failing value, so a timer that never fires cannot pass for a disabled
  // window.
  bool enabled_during = true;
  std::thread::id step_thread;
  // Queued before the step starts, this can fire only once events are processed, which is while
  // run_off_window waits.
  QTimer::singleShot(0, &dlg, [&] {
    enabled_during = dlg.isEnabled();
    served = true;
  });
  dlg.run_off_window([&] {
    step_thread = std::this_thread::get_id();
    dlg.set_status("Waiting for Disk 1 ...");  // as the lock wait does, from the step's thread
    // The step ends as soon as the timer was served. The limit of 5000 sleeps of 1 ms, five
    // seconds or somewhat more, turns a window that serves no events into a failed check, not a
    // hang.
    for (int i = 0; i < 5000 && !served; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_TRUE(served) << "the window served no event while the step ran";
  EXPECT_FALSE(enabled_during) << "the window took input while the step ran";
  EXPECT_NE(step_thread, std::this_thread::get_id());
  EXPECT_EQ(dlg.item_text(res::IDC_STATUS), "Waiting for Disk 1 ...");
  EXPECT_TRUE(dlg.isEnabled());
}

}  // namespace
}  // namespace kelvorn::test
