// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a desktop user meets it: which disk is which, the list
// following disks that come and go, the warning for a fixed disk, the progress
// of a run, and the keyboard.
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/main_dlg.h"
#include "app/settings_dlg.h"
#include "settings/settings_store.h"
#include "os/disk_namespace.h"
#include "res/resource.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_disk_list.h"
#include "tests/support/first_sector.h"
#include "tests/support/memory_device.h"
#include "tests/support/system_tools.h"
#include "ui/button_texts.h"

namespace kelvorn::test {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

const char* const kWarning1 = "WARNING: All data on Disk 1 will be deleted!\nDo you really want to format Disk 1 ?";

// Common ground of the tests: a folder for image files, a settings store in it, the box recorder,
// and a made-up disk list with a fixed disk 0 and a removable disk 1. The list supplies what the
// window shows, while `images` supplies what is opened, so a test that gets as far as the disk
// must add an image for that drive number. Each test builds its own window, which is gone before
// these members are.
class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() : store(dir.path() + "/kelvorn.ini") {
    disks.entries = {FakeDiskList::disk(0, 500 * kGiB, false, "ATA", "Samsung SSD 860", "sda"),
                     FakeDiskList::disk(1, 512 * kMiB, true, "SanDisk", "Ultra", "sdb")};
  }

  // The name carries the drive number and, with ".fixed", that the disk is not removable. The file
  // reads as zeros until something is written, which mbr_is_blank() relies on.
  void add_image(const std::string& name, std::uint64_t size) {
    std::filesystem::resize_file((std::ofstream(dir.path() + "/" + name), dir.path() + "/" + name), size);
  }
  static QStringList texts(const CMainDlg& dlg) {
    QStringList out;
    for (int i = 0; i < dlg.disk_list->count(); ++i) out << dlg.disk_list->itemText(i);
    return out;
  }
  void show_all(CMainDlg& dlg) {
    // One Yes for the question that "Show All" asks. The recorded box is cleared afterwards, so
    // that a test counts its own boxes from zero.
    boxes.answers = {BoxAnswer::Yes};
    QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_SHOW_ALL), Qt::LeftButton);
    boxes.clear();
  }
  bool mbr_is_blank(const std::string& image) { return first_sector_blank(dir.path() + "/" + image); }

  // Declared first because `images` and `store` take their paths from it, and members are
  // initialised in the order of declaration.
  TempDir dir{"desktop"};
  DiskSource images = DiskSource::images(dir.path());
  FileSettingsStore store;
  BoxRecorder boxes;
  FakeDiskList disks;
};

TEST_F(DesktopTest, EntriesNameVendorModelAndDeviceAndMarkFixedDisks) {
  CMainDlg dlg(store, images, nullptr, &disks, boxes.handler());
  show_active(dlg);
  // Disk 0 is in the provider's entries from the start, yet it must not be listed before "Show
  // All" is granted.
  EXPECT_EQ(texts(dlg), QStringList{"Disk 1 (512.00 MB) - SanDisk Ultra, /dev/sdb"});
  show_all(dlg);
  EXPECT_EQ(texts(dlg), (QStringList{"Disk 0 (500.00 GB) - ATA Samsung SSD 860, /dev/sda, fixed",
                                     "Disk 1 (512.00 MB) - SanDisk Ultra, /dev/sdb"}));
  QStringList captions;
  for (QLabel* label : dlg.findChildren<QLabel*>()) captions << label->text();
  EXPECT_TRUE(captions.contains("Select Disk:"));
  dlg.disk_list->setCurrentIndex(0);
  // Read again after the selection changed: the identity of the chosen disk must now stand in a
  // label of its own, not just in the list entry.
  QStringList shown;
  for (QLabel* label : dlg.findChildren<QLabel*>()) shown << label->text();
  EXPECT_TRUE(shown.contains("ATA Samsung SSD 860, /dev/sda, fixed")) << shown.join('|').toStdString();
}

TEST_F(DesktopTest, FixedDiskWarningHasTheWarningIconTheIdentityAndNoAsDefault) {
  add_image("disk0.fixed.img", 512 * kMiB);
  add_image("disk1.img", 512 * kMiB);
  CMainDlg dlg(store, images, nullptr, &disks, boxes.handler());
  show_active(dlg);
  show_all(dlg);
  dlg.disk_list->setCurrentIndex(0);
  // The answer No ends the attempt at the warning, so the click returns without a run and the
  // first sector must still be blank.
  boxes.answers = {BoxAnswer::No};
  QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton);
  // Exactly one box: the fixed disk gets its warning at once, with no further question before it.
  ASSERT_EQ(boxes.boxes().size(), 1u) << ::testing::PrintToString(boxes.texts());
  BoxRequest fixed = boxes.boxes()[0].request;
  EXPECT_EQ(fixed.icon, MessageIcon::Warning);
  EXPECT_EQ(fixed.buttons, BoxButtons::YesNo);
  EXPECT_EQ(fixed.default_button, BoxAnswer::No);
  EXPECT_EQ(fixed.text.rfind("Disk 0 (ATA Samsung SSD 860, 500.00 GB, /dev/sda)\n\n"
                             "WARNING: All data on Disk 0 will be deleted!",
                             0),
            0u)
      << fixed.text;
  EXPECT_TRUE(mbr_is_blank("disk0.fixed.img"));

  boxes.clear();
  dlg.disk_list->setCurrentIndex(1);
  boxes.answers = {BoxAnswer::No};
  QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  BoxRequest removable = boxes.boxes()[0].request;
  // Every disk's warning: everything on it is lost, so Enter answers No.
  EXPECT_EQ(removable.icon, MessageIcon::Warning);
  EXPECT_EQ(removable.default_button, BoxAnswer::No);
  // The fake list's identity stands beside the path of the image file that is
  // really formatted, with the disk's size, its partitions now and after.
  EXPECT_EQ(removable.text.rfind("Disk 1 (SanDisk Ultra, 512.00 MB, /dev/sdb)\n\n" + std::string(kWarning1) +
                                     "\n\n" + dir.path() + "/disk1.img\n\n"
                                     "It holds no partitions now.\n\nAfter formatting:\n  1: FAT32 \"SWAP\", ",
                                 0),
            0u)
      << removable.text;
  EXPECT_TRUE(mbr_is_blank("disk1.img"));
}

TEST_F(DesktopTest, ListFollowsDisksThatComeAndGo) {
  CMainDlg dlg(store, images, nullptr, &disks, boxes.handler());
  show_active(dlg);
  ASSERT_EQ(dlg.disk_list->currentText(), "Disk 1 (512.00 MB) - SanDisk Ultra, /dev/sdb");

  // A stick plugged in before the selected one: the selection stays on sdb.
  disks.entries[1].drive_number = 2;
  // The text is stored in the entry, not worked out on reading, so it has to be made anew for the
  // new number. The window hears of both changes when add() below emits changed().
  disks.entries[1].text = disk_entry_text(2, 512 * kMiB, disks.entries[1].identity, true);
  // The newcomer takes number 1, which sdb had until now, and also its place at the top of the
  // list. A selection kept by drive number or by index would move to sdc; it has to be kept by the
  // disk's identity.
  disks.add(FakeDiskList::disk(1, 8 * kGiB, true, "Kingston", "DataTraveler", "sdc"));
  EXPECT_EQ(texts(dlg), (QStringList{"Disk 1 (8.00 GB) - Kingston DataTraveler, /dev/sdc",
                                     "Disk 2 (512.00 MB) - SanDisk Ultra, /dev/sdb"}));
  EXPECT_EQ(dlg.disk_list->currentText(), "Disk 2 (512.00 MB) - SanDisk Ultra, /dev/sdb");
  // The entry's data is the drive number, so it must have followed the disk from 1 to 2.
  EXPECT_EQ(dlg.disk_list->currentData().toInt(), 2);

  // Another one pulled: the selection stays.
  disks.remove("sdc");
  EXPECT_EQ(texts(dlg), QStringList{"Disk 2 (512.00 MB) - SanDisk Ultra, /dev/sdb"});
  EXPECT_EQ(dlg.disk_list->currentIndex(), 0);

  // The selected one pulled: no selection, rather than another disk.
  disks.add(FakeDiskList::disk(3, 4 * kGiB, true, "Verbatim", "Store", "sdd"));
  // sdd was added first so that another disk is there to fall back on: the empty selection below
  // is then a decision, not the result of an empty list.
  disks.remove("sdb");
  EXPECT_EQ(texts(dlg), QStringList{"Disk 3 (4.00 GB) - Verbatim Store, /dev/sdd"});
  EXPECT_EQ(dlg.disk_list->currentIndex(), -1);

  // Into a list without selection, a new stick is chosen as at the start.
  disks.remove("sdd");
  // The list is empty at this point, and without a selection since sdb went, so the new stick is
  // selected.
  disks.add(FakeDiskList::disk(1, 2 * kGiB, true, "Intenso", "Rainbow", "sde"));
  EXPECT_EQ(dlg.disk_list->currentText(), "Disk 1 (2.00 GB) - Intenso Rainbow, /dev/sde");
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(DesktopTest, DiskPulledBeforeFormatIsNamedAsGone) {
  // The image stays in place though the list loses the disk. Drive 1 could thus still be opened
  // and written, and the blank sector at the end shows that it was not.
  add_image("disk1.img", 512 * kMiB);
  CMainDlg dlg(store, images, nullptr, &disks, boxes.handler());
  show_active(dlg);
  // Pulled, and the window not told yet.
  disks.entries.pop_back();
  QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Disk 1 (SanDisk Ultra, 512.00 MB, /dev/sdb) is no longer "
                                                    "there: it was removed after the list was made."});
  // The failed attempt also brought the list up to date, though changed() was never emitted; disk
  // 0 remains hidden as a fixed disk.
  EXPECT_EQ(dlg.disk_list->count(), 0);
  EXPECT_TRUE(mbr_is_blank("disk1.img"));
}

// A slow 1 GiB stick as drive 1: every write and zeroing takes 15 ms.
struct SlowStick {
  MemoryDevice memory{kGiB};
  // The function captures `this`, so a SlowStick must stay where it was made and outlive the
  // windows that use it. Each opening gets a new SlowDevice over the same memory, so what one
  // opening wrote is there for the next.
  DiskSource served{[this](int n, bool) -> std::unique_ptr<DiskDevice> {
    if (n != 1) return nullptr;
    return std::make_unique<SlowDevice>(memory, std::chrono::milliseconds(15));
  }};
};

TEST_F(DesktopTest, ProgressBarFollowsTheRunAndStaysReadable) {
  // FAT32 and ext2 halves.
  SlowStick stick;
  CMainDlg dlg(store, stick.served, nullptr, &disks, boxes.handler());
  // Set directly on the window, which spares the test a walk through the settings dialog.
  dlg.plan.count = 2;
  show_active(dlg);
  EXPECT_FALSE(dlg.progress->isVisible());

  std::vector<std::pair<int, QString>> seen;
  bool readable = true;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    // The bar is hidden outside a run, so samples are taken just while there is something to see.
    if (!dlg.progress->isVisible()) return;
    const std::pair<int, QString> now{dlg.progress->value(), dlg.progress->format()};
    // Repeated samples are dropped: `seen` holds the changes of value or text, in order, however
    // often the timer fires.
    if (seen.empty() || seen.back() != now) seen.push_back(now);
    // The settings button is disabled while the run lasts. The status line and the bar are then
    // disabled with the window's controls, and their disabled colours must equal the active ones
    // or they would look greyed out. One bad sample leaves `readable` false for good.
    if (!dlg.control(res::IDC_SETTINGS)->isEnabled()) {
      QWidget* status = dlg.control(res::IDC_STATUS);
      readable &= status->palette().color(QPalette::Disabled, QPalette::WindowText) ==
                  status->palette().color(QPalette::Active, QPalette::WindowText);
      readable &= dlg.progress->palette().color(QPalette::Disabled, QPalette::Highlight) ==
                  dlg.progress->palette().color(QPalette::Active, QPalette::Highlight);
    }
  });
  // A tick of 5 ms against 15 ms or more for each write, so that the steps in between are caught.
  // The click below does not return before the run has ended.
  sampler.start(5);
  QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton);
  sampler.stop();

  EXPECT_EQ(boxes.texts().back().rfind("USB Stick successfully formatted\n\n", 0), 0u) << boxes.texts().back();
  EXPECT_FALSE(dlg.progress->isVisible());
  EXPECT_TRUE(readable);
  // Also guards the calls of back() and the search below, which need samples to work on.
  ASSERT_GE(seen.size(), 4u);
  // The comparison looks at the value alone, so two samples may share a value when just the text
  // changed, but the bar may never go back.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));
  // Before the partitions (the table) the bar moves without a partition's text.
  const auto first_partition =
      std::find_if(seen.begin(), seen.end(), [](const auto& s) { return !s.second.isEmpty(); });
  ASSERT_NE(first_partition, seen.end());
  EXPECT_EQ(first_partition->second, "Partition 1 of 2");
  // Once the first partition's text is there, no later sample may be without one.
  EXPECT_TRUE(std::all_of(first_partition, seen.end(), [](const auto& s) { return !s.second.isEmpty(); }));
  EXPECT_EQ(seen.back().second, "Partition 2 of 2");
  // The second partition fills the upper half of the bar, 500 to 1000. Both ends are left out,
  // because a bar that jumps from the partition's start to its end would show those values too.
  // Samples such as 640 and 810 would count as two.
  const auto within_second = std::count_if(seen.begin(), seen.end(), [](const auto& s) {
    return s.second == "Partition 2 of 2" && s.first > 500 && s.first < 1000;
  });
  EXPECT_GE(within_second, 2) << "no progress within the ext2 partition's long step";
}

// During a run "Exit" reads "Cancel"; it, Escape and the close box stop the
// run at its next safe point, and the window says what state the stick is in
// (here within the first partition: none is formatted). The status line's
// second line says that the run stops.
TEST_F(DesktopTest, CancelEscapeAndTheCloseBoxStopARun) {
  enum class Way { CancelButton, Escape, CloseBox };
  for (const Way way : {Way::CancelButton, Way::Escape, Way::CloseBox}) {
    SCOPED_TRACE(static_cast<int>(way));
    boxes.clear();
    // A new stick for each way, so that no round starts from what the one before has written.
    SlowStick stick;
    CMainDlg dlg(store, stick.served, nullptr, &disks, boxes.handler());
    dlg.plan.count = 2;
    show_active(dlg);
    bool stopped = false;
    QString stopping_status, button_text;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      // The status line names partition 1 once its formatting has begun. Stopping earlier could
      // end with nothing written, which has another message and outcome. `stopped` keeps later
      // ticks from pressing a second time.
      if (stopped || !dlg.item_text(res::IDC_STATUS).startsWith("Formatting Partition 1")) return;
      stopped = true;
      // Read before the button is pressed, while the run is still going; by the end it reads
      // "Exit" again.
      button_text = dlg.item_text(kCancelButtonId);
      QWidget* cancel = dlg.control(kCancelButtonId);
      if (way == Way::CancelButton) QTest::mouseClick(static_cast<QPushButton*>(cancel), Qt::LeftButton);
      // Disabling the controls for the run can leave no widget with the focus, and then the key
      // goes to the cancel button.
      if (way == Way::Escape) QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : cancel, Qt::Key_Escape);
      if (way == Way::CloseBox) dlg.close();
      // Read at once: the run may reach its safe point and end before the next tick.
      stopping_status = dlg.item_text(res::IDC_STATUS);
    });
    watcher.start(5);
    QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton);
    watcher.stop();

    EXPECT_TRUE(stopped);
    EXPECT_EQ(button_text, "Cancel");
    EXPECT_TRUE(stopping_status.endsWith("\nStopping at the next safe point ...")) << stopping_status.toStdString();
    // Both partitions count as not formatted, the first because it was stopped within its
    // formatting and the second because it was never begun.
    EXPECT_EQ(boxes.texts().back(), "Format cancelled. Partitions 1\u20132 are not formatted: format the stick again.");
    EXPECT_EQ(dlg.job.outcome, JobOutcome::CancelledPartway);
    EXPECT_TRUE(dlg.isVisible()) << "the close box during a run ends the run, not the program";
    EXPECT_EQ(dlg.item_text(kCancelButtonId), "Exit");
    EXPECT_TRUE(dlg.control(res::IDC_SETTINGS)->isEnabled());
  }
}

TEST_F(DesktopTest, EnterPressesTheFocusedButtonAndButtonsHaveMnemonics) {
  CMainDlg dlg(store, images, nullptr, &disks, boxes.handler());
  show_active(dlg);
  auto* settings = dlg.control_as<QPushButton>(res::IDC_SETTINGS);
  settings->setFocus(Qt::TabFocusReason);
  // The settings dialog opening is the proof that Enter went to the focused button. The main
  // window must still be there afterwards, so Enter did not end it as a dialog's default action
  // might.
  with_modal<CSettingsDlg>([](CSettingsDlg& s) { s.reject(); },
                           [&] { QTest::keyClick(settings, Qt::Key_Return); });
  EXPECT_TRUE(dlg.isVisible());

  // A mnemonic presses its button the way a click does, after a moment.
  boxes.answers = {BoxAnswer::No};
  // The settings dialog was the active window until it closed, and a mnemonic works in the active
  // window, so the main window is activated again.
  show_active(dlg);
  // Sent to the window and not to a button, so that Alt+S has to find its button by the letter.
  QTest::keyClick(dlg.windowHandle(), Qt::Key_S, Qt::AltModifier);
  // The button is pressed with a short delay, so the box is waited for, up to 2 s, rather than
  // expected at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().empty(); }, 2000));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{
                               "Only removable disks are shown in the list.\n\nDo you really want to list all disks ?"});
  // item_text() gives the caption as the user reads it, whereas text() on the next line still has
  // the ampersand that marks the mnemonic.
  EXPECT_EQ(dlg.item_text(res::IDC_SHOW_ALL), "Show All");
  EXPECT_EQ(dlg.control_as<QPushButton>(res::IDC_FORMAT)->text(), "&Format");
  // No two buttons of a dialog share a letter.
  for (const auto& table : {std::vector<ButtonText>(std::begin(kMainButtonTexts), std::end(kMainButtonTexts)),
                            std::vector<ButtonText>(std::begin(kSettingsButtonTexts), std::end(kSettingsButtonTexts))}) {
    std::set<QChar> letters;
    for (const ButtonText& button : table) {
      const QString text = QString::fromUtf8(button.text);
      const qsizetype at = text.indexOf('&');
      // Must stop the test: without an ampersand `at` is -1, and at + 1 would take the caption's
      // first letter as its mnemonic.
      ASSERT_GE(at, 0) << button.text;
      // insert() reports false for a letter already in the set. Lower case makes "&S" and "&s" the
      // same, as they are on the keyboard.
      EXPECT_TRUE(letters.insert(text.at(at + 1).toLower()).second) << button.text;
    }
  }
}

TEST_F(DesktopTest, MenuKeyAndShiftF10OpenTheContextMenu) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Case& c : {Case{Qt::Key_F10, Qt::ShiftModifier}, Case{Qt::Key_Menu, Qt::NoModifier}}) {
    CMainDlg dlg(store, images, nullptr, &disks, boxes.handler());
    show_active(dlg);
    QString entry;
    QTimer closer;
    // The open menu holds up keyClick() below, so the timer has to read its first entry and close
    // it. The click then returns and the timer is stopped.
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        entry = menu->actions().value(0)->text();
        menu->close();
      }
    });
    closer.start(10);
    QTest::keyClick(dlg.disk_list, c.key, c.modifiers);
    closer.stop();
    // `entry` stays empty if no menu came up, so this covers both the opening and the first entry.
    EXPECT_EQ(entry, "&About Kelvorn...") << c.key;
  }
}

}  // namespace
}  // namespace kelvorn::test
