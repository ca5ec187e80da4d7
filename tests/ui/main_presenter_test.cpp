// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's shared logic over a fake window and image disks, as both
// desktops run it: the list and "Show All", the plan and its store, and Format
// from the checks through the worker to the outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "os/disk_namespace.h"
#include "os/sparse_file.h"
#include "tests/support/answered.h"
#include "res/resource.h"
#include "tests/support/first_sector.h"
#include "tests/support/memory_device.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/served_disk.h"
#include "tests/support/system_tools.h"
#include "tests/ui/fake_main_view.h"
#include "os/disk_access.h"
#include "ui/main_presenter.h"

namespace kelvorn::test {
namespace {

// The window takes no input while a run works on the disk (it runs off the
// window's thread from opening the disk to handing it back), but in the boxes
// the run opens: the warning, then the message of the end; it is enabled
// again after the run.
const std::vector<bool> kDisabledPerStep = {false, true, false, true, false, true};

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kGiB = 1ull << 30;

// Image disks in a folder of their own: disk 2 removable (1 GiB), disk 1 fixed (2 GiB).
class MainPresenterTest : public ::testing::Test {
 protected:
  MainPresenterTest() {
    add_image("disk1.fixed.img", 2 * kGiB);
    add_image("disk2.img", kGiB);
    presenter.plan.count = 2;  // FAT32 "SWAP" and ext2 "KOLU1"
  }

  std::string image(const std::string& name) const { return dir.path() + "/" + name; }
  void add_image(const std::string& name, std::uint64_t size) {
    ASSERT_TRUE(test::succeeded(create_sparse_file(image(name), size)));
  }
  bool untouched(const std::string& name) const { return first_sector_blank(image(name)); }

  TempDir dir{"ui"};
  MemorySettingsStore store;
  FakeMainView view;
  MainPresenter presenter{view, store, DiskSource::images(dir.path())};
};

// "Show All" asks, lists every disk and becomes "Removable Only", which brings
// the removable-only list back without asking.
TEST_F(MainPresenterTest, ShowAllIsAToggleThatAsksOnlyToListEveryDisk) {
  presenter.fill_disk_list(false);
  EXPECT_EQ(view.entries, std::vector<std::string>{"Disk 2 (1.00 GB)"});
  EXPECT_EQ(view.selected, 0);
  EXPECT_TRUE(view.format_enabled);

  view.answers = {BoxAnswer::No};
  presenter.OnShowAll();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].request.text,
            "Only removable disks are shown in the list.\n\nDo you really want to list all disks ?");
  EXPECT_EQ(view.boxes[0].request.buttons, BoxButtons::YesNo);
  EXPECT_EQ(view.entries.size(), 1u);
  EXPECT_EQ(view.caption, "Select USB Stick:");
  EXPECT_EQ(view.show_all_text, "Show All");
  EXPECT_FALSE(presenter.show_all());

  view.answers = {BoxAnswer::Yes};
  presenter.OnShowAll();
  EXPECT_EQ(view.entries, (std::vector<std::string>{"Disk 1 (2.00 GB) - fixed", "Disk 2 (1.00 GB)"}));
  EXPECT_EQ(view.selected, 1);  // the stick stays selected; a fixed disk never is by itself
  EXPECT_EQ(view.caption, "Select Disk:");
  EXPECT_EQ(view.show_all_text, "&Removable Only");
  EXPECT_TRUE(presenter.show_all());

  view.boxes.clear();
  presenter.OnShowAll();
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_EQ(view.entries, std::vector<std::string>{"Disk 2 (1.00 GB)"});
  EXPECT_EQ(view.caption, "Select USB Stick:");
  EXPECT_EQ(view.show_all_text, "&Show All");
  EXPECT_FALSE(presenter.show_all());
}

// An empty list: Format is disabled and the line under the list says what to
// do (Show All lists more), with or without a way to the disks; a disk
// plugged in enables it again.
TEST_F(MainPresenterTest, AnEmptyListDisablesFormatAndSaysWhatToDo) {
  std::filesystem::remove(image("disk2.img"));
  for (const bool no_access : {false, true}) {
    presenter.set_no_disk_access(no_access);
    presenter.fill_disk_list(false);
    EXPECT_TRUE(view.entries.empty());
    EXPECT_FALSE(view.format_enabled);
    EXPECT_EQ(presenter.identity_text(-1),
              no_access ? kNoDiskAccessText : "No USB stick found: plug one in, or Show All to list every disk");
  }
  // After "Show All" the list holds every disk there is: none.
  presenter.set_no_disk_access(false);
  std::filesystem::remove(image("disk1.fixed.img"));
  view.answers = {BoxAnswer::Yes};
  presenter.OnShowAll();
  EXPECT_TRUE(view.entries.empty());
  EXPECT_EQ(presenter.identity_text(-1), "No disk found");
  presenter.OnShowAll();  // back to removable disks only
  add_image("disk1.fixed.img", 2 * kGiB);
  add_image("disk2.img", kGiB);
  presenter.refresh_disk_list();
  EXPECT_EQ(view.entries, std::vector<std::string>{"Disk 2 (1.00 GB)"});
  EXPECT_TRUE(view.format_enabled);
  EXPECT_EQ(presenter.identity_text(0), "");
}

// "Settings..." with OK: the plan is taken only when the store took it.
TEST_F(MainPresenterTest, SettingsTakesThePlanOnlyWhenTheStoreDoes) {
  struct Case {
    bool ok;
    std::string refusal;
    std::vector<std::string> boxes;
    int count_after;
  };
  const Case cases[] = {
      {false, "", {}, 2},
      {true, "", {}, 5},
      {true, "/home/u/.config/kelvorn.ini: Read-only file system",
       {"can't store the plan in /home/u/.config/kelvorn.ini: Read-only file system"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    store.values.clear();
    store.refusal = c.refusal;
    view.boxes.clear();
    presenter.plan.count = 2;
    view.in_plan_dialog = [&](FakeSettingsDialog& dlg) {
      EXPECT_EQ(dlg.controls[res::IDC_COUNT].selection, 1);
      dlg.controls[res::IDC_COUNT].selection = 4;
      dlg.OnSelchangeCount();
      if (c.ok) dlg.OnOkButton();
    };
    presenter.OnSettings();
    EXPECT_EQ(view.box_texts(), c.boxes);
    EXPECT_EQ(presenter.plan.count, c.count_after);
    EXPECT_EQ(store.read_text("Settings", "Partitions", "none"), c.ok && c.refusal.empty() ? "5" : "none");
  }
}

TEST_F(MainPresenterTest, FormatRunsOnTheWorkerAndReportsOnTheWindowThread) {
  presenter.fill_disk_list(false);
  presenter.OnFormat();
  ASSERT_EQ(view.boxes.size(), 2u) << view.box_texts().back();
  // The warning leads with the disk and its size beside its number, then
  // says what is lost, and after a blank line names the image.
  EXPECT_EQ(view.boxes[0].request.text.rfind("Disk 2 (1.00 GB)\n\nWARNING: All data on Disk 2 will be deleted!\n"
                                             "Do you really want to format Disk 2 ?\n\n",
                                             0),
            0u)
      << view.boxes[0].request.text;
  EXPECT_NE(view.boxes[0].request.text.find("disk2.img\n\nIt holds no partitions now.\n\n"), std::string::npos)
      << view.boxes[0].request.text;
  // A destructive question: the warning icon, and Enter answers No.
  EXPECT_EQ(view.boxes[0].request.icon, MessageIcon::Warning);
  EXPECT_EQ(view.boxes[0].request.default_button, BoxAnswer::No);
  // The success message ends with the summary: each partition, the time taken.
  EXPECT_EQ(view.boxes[1].request.text.rfind("USB Stick successfully formatted\n\nPartition 1: FAT32 \"SWAP\", ", 0), 0u)
      << view.boxes[1].request.text;
  EXPECT_NE(view.boxes[1].request.text.find("\nPartition 2: ext2 \"KOLU1\", "), std::string::npos);
  EXPECT_NE(view.boxes[1].request.text.find("\nTime taken: "), std::string::npos);
  EXPECT_EQ(view.boxes[1].request.icon, MessageIcon::Information);
  for (const auto& box : view.boxes) EXPECT_TRUE(box.on_window_thread);
  EXPECT_EQ(presenter.job.outcome, JobOutcome::Formatted);
  EXPECT_EQ(view.statuses, (std::vector<std::string>{"Writing Partition Table ...",
                                                      "Formatting Partition 1 FAT32 (SWAP) ...",
                                                      "Formatting Partition 2 ext2 (KOLU1) ...", "Remount Drive ...",
                                                      ""}));
  EXPECT_EQ(view.enabled, kDisabledPerStep);
  ASSERT_FALSE(view.progress.empty());
  EXPECT_TRUE(std::is_sorted(view.progress.begin(), view.progress.end()));
  EXPECT_EQ(view.progress.back(), 1000);
  EXPECT_FALSE(view.progress_shown);
  EXPECT_FALSE(view.waiting);
  EXPECT_FALSE(presenter.job_running());
  EXPECT_FALSE(untouched("disk2.img"));
  EXPECT_TRUE(untouched("disk1.fixed.img"));
}

// The warning before a second run names what the first one left on the
// disk, logical partitions by the numbers the system gives them, and the
// partitions the run makes, by the plan's numbers.
TEST_F(MainPresenterTest, TheWarningListsThePartitionsOnTheDiskNow) {
  presenter.plan.count = 5;  // FAT32, then ext2: three primary partitions and two logical ones
  presenter.fill_disk_list(false);
  presenter.OnFormat();
  ASSERT_EQ(presenter.job.outcome, JobOutcome::Formatted) << view.box_texts().back();
  view.boxes.clear();
  view.answers = {BoxAnswer::No};
  presenter.OnFormat();
  ASSERT_EQ(view.boxes.size(), 1u);
  const std::string& text = view.boxes[0].request.text;
  for (const char* line : {"\n\nOn it now:\n  1: FAT32, ", "\n  2: Linux, ", "\n  3: Linux, ",
                           "\n  5: Linux, ", "\n  6: Linux, ", "\n\nAfter formatting:\n  1: FAT32 \"SWAP\", ",
                           "\n  5: ext2 \"KOLU4\", "}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  // The extended partition holds no filesystem; the new partitions go by the plan's numbers.
  const std::string now = text.substr(0, text.find("After formatting:"));
  EXPECT_EQ(now.find("  4: "), std::string::npos) << text;
  EXPECT_EQ(presenter.job.outcome, JobOutcome::Cancelled);
}

// Sizes entered and then the warning answered No: the next Format on the same
// disk opens the sizes dialog with them, in cylinders and, on a table of
// 1 MiB boundaries, in MB; nothing is written.
TEST_F(MainPresenterTest, SizesEnteredAreKeptWhenTheWarningIsAnsweredNo) {
  presenter.fill_disk_list(false);
  view.selected = 0;
  presenter.plan.different_sizes = true;
  for (const bool aligned : {false, true}) {
    SCOPED_TRACE(aligned ? "in MB" : "in cylinders");
    presenter.plan.align_mebibyte = aligned;
    const std::string typed = aligned ? "100" : "20";
    std::vector<std::string> opened_with;
    view.in_sizes_dialog = [&](FakeSettingsDialog& dlg) {
      EXPECT_EQ(dlg.m_bMegabytes, aligned);
      opened_with.push_back(dlg.controls[res::kRowIds[0].size].text + "+" + dlg.controls[res::kRowIds[1].size].text);
      dlg.controls[res::kRowIds[0].size].text = typed;
      dlg.OnSizeChanged();
      dlg.OnOkButton();
    };
    view.answers = {BoxAnswer::No, BoxAnswer::No};
    presenter.OnFormat();
    presenter.OnFormat();
    EXPECT_EQ(presenter.job.outcome, JobOutcome::Cancelled);
    ASSERT_EQ(opened_with.size(), 2u);
    // 1 GiB: 130 cylinders of 7.84 MB, or 1023 MB after the first MiB.
    EXPECT_EQ(opened_with[0], aligned ? "509+514" : "65+65");
    EXPECT_EQ(opened_with[1], aligned ? "100+923" : "20+110");
  }
  EXPECT_TRUE(untouched("disk2.img"));
}

// What stops a Format before anything is written, and what it says.
TEST_F(MainPresenterTest, FormatStopsBeforeWritingWhenTheUserOrTheListSaysSo) {
  presenter.fill_disk_list(false);
  view.selected = -1;
  presenter.OnFormat();
  EXPECT_EQ(view.box_texts(), std::vector<std::string>{"Please select Disk"});

  // The sizes dialog gets the equal split and, cancelled, ends the run.
  view.boxes.clear();
  view.selected = 0;
  presenter.plan.different_sizes = true;
  view.in_sizes_dialog = [](FakeSettingsDialog& dlg) {
    EXPECT_EQ(dlg.m_nCount, 2);
    EXPECT_EQ(dlg.m_nSize[0], 65);  // 130 cylinders of 255 x 63 sectors
    EXPECT_EQ(dlg.m_nBytesPerCylinder, 8225280);
  };
  presenter.OnFormat();
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_EQ(presenter.job.outcome, JobOutcome::Cancelled);
  presenter.plan.different_sizes = false;

  // A fixed disk, once listed: the warning icon, the reason, and No by default.
  view.answers = {BoxAnswer::Yes, BoxAnswer::No};
  presenter.OnShowAll();
  view.boxes.clear();
  ASSERT_EQ(view.entries.at(0), "Disk 1 (2.00 GB) - fixed");
  EXPECT_EQ(view.selected, 1);
  view.selected = 0;  // only the user picks a fixed disk
  presenter.OnFormat();
  ASSERT_EQ(view.boxes.size(), 1u);
  const BoxRequest& warning = view.boxes[0].request;
  EXPECT_EQ(warning.icon, MessageIcon::Warning);
  EXPECT_EQ(warning.default_button, BoxAnswer::No);
  EXPECT_NE(warning.text.find("This disk is not removable"), std::string::npos) << warning.text;
  // Below its text the picture of the new table: the plan's partitions where the run lays them out.
  ASSERT_TRUE(warning.picture);
  EXPECT_EQ(warning.picture->disk_bytes, 2ull << 30);
  ASSERT_EQ(warning.picture->partitions.size(), 2u);
  EXPECT_EQ(warning.picture->partitions[0].label, presenter.plan.labels[0]);
  EXPECT_EQ(warning.picture->partitions[1].type, presenter.plan.types[1]);
  EXPECT_GE(warning.picture->partitions[1].offset,
            warning.picture->partitions[0].offset + warning.picture->partitions[0].length);
  EXPECT_EQ(presenter.job.outcome, JobOutcome::Cancelled);

  // A disk pulled after the list was made is named as gone, and the list follows.
  view.boxes.clear();
  view.selected = 1;
  std::filesystem::remove(image("disk2.img"));
  presenter.OnFormat();
  EXPECT_EQ(view.box_texts(), std::vector<std::string>{
                                  "Disk 2 (1.00 GB) is no longer there: it was removed after the list was made."});
  EXPECT_EQ(view.entries, std::vector<std::string>{"Disk 1 (2.00 GB) - fixed"});
  EXPECT_EQ(view.selected, -1);
  EXPECT_EQ(presenter.identity_text(-1), "Disk 2 (1.00 GB) is no longer there: select a disk.");
  EXPECT_TRUE(untouched("disk1.fixed.img"));
}

// The settings dialog's capacity check box: it opens with the stored setting
// (on when none is stored) and OK stores it with the plan; Cancel stores nothing.
TEST_F(MainPresenterTest, SettingsStoreTheCapacityCheckWithThePlan) {
  struct Case {
    std::string stored;  // empty: not stored yet
    bool ok;
    bool shown;
    std::string after;
  };
  const Case cases[] = {{"", true, true, "0"}, {"0", true, false, "1"}, {"1", false, true, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored + (c.ok ? " OK" : " Cancel"));
    store.values.clear();
    if (!c.stored.empty()) store.write_text("Settings", "CapacityCheck", c.stored);
    view.in_plan_dialog = [&](FakeSettingsDialog& dlg) {
      EXPECT_EQ(dlg.controls[res::IDC_CAPACITY_CHECK].checked, c.shown);
      dlg.controls[res::IDC_CAPACITY_CHECK].checked = !c.shown;
      if (c.ok) dlg.OnOkButton();
    };
    presenter.OnSettings();
    EXPECT_EQ(store.read_text("Settings", "CapacityCheck", "none"), c.stored.empty() && !c.ok ? "none" : c.after);
    EXPECT_EQ(presenter.capacity_check(), c.after == "1" ? CapacityCheck::Refuse : CapacityCheck::Off);
  }
}

// A folder chosen with "Files..." is stored with the plan; once it is gone, Format
// names it in a box before the warning and writes nothing.
TEST_F(MainPresenterTest, AFolderThatIsGoneIsShownBeforeTheWarning) {
  const std::string folder = dir.path() + "/material";
  std::filesystem::create_directories(folder);
  view.in_plan_dialog = [&](FakeSettingsDialog& dlg) {
    dlg.folders_to_pick = {folder};
    dlg.OnFiles(1);
    dlg.OnOkButton();
  };
  presenter.OnSettings();
  EXPECT_EQ(presenter.plan.content[1], folder);
  EXPECT_EQ(load_plan(store).content[1], folder);

  std::filesystem::remove(folder);
  presenter.fill_disk_list(false);
  presenter.OnFormat();
  ASSERT_EQ(view.boxes.size(), 1u);
  const std::string& text = view.boxes[0].request.text;
  EXPECT_EQ(text.rfind("Files for Partition 2", 0), 0u) << text;
  EXPECT_NE(text.find(folder), std::string::npos) << text;
  EXPECT_NE(presenter.job.outcome, JobOutcome::Formatted);
  EXPECT_TRUE(untouched("disk2.img"));
}

// "Check capacity..." names what it does not check, as Format does, and
// leaves the disk untouched.
TEST_F(MainPresenterTest, CheckCapacityNamesTheDisksItDoesNotCheck) {
  presenter.fill_disk_list(false);
  struct Case {
    int selected;
    std::string box;
  };
  const Case cases[] = {{-1, "Please select Disk"}, {0, "Disk 2 is an image file: not checked"}};
  for (const Case& c : cases) {
    view.boxes.clear();
    view.selected = c.selected;
    presenter.OnCheckCapacity();
    EXPECT_EQ(view.box_texts(), std::vector<std::string>{c.box});
    EXPECT_FALSE(presenter.job_running());
    EXPECT_FALSE(view.waiting);
  }
  EXPECT_TRUE(untouched("disk2.img"));
}

// A counterfeit's refusal on the desktop: OK (the default) lets it stand, the
// box's own button lays the plan out on the real capacity.
TEST_F(MainPresenterTest, TheCounterfeitRefusalOffersTheRealSize) {
  const std::string refusal = "Disk 2 reports 8.00 GB (8.59 GB as sold) but holds only 1.00 GB!\nData past its first 1.00 GB is lost";
  const std::pair<std::deque<BoxAnswer>, RealSizeChoice> cases[] = {
      {{}, RealSizeChoice::Refused},
      {{BoxAnswer::Ok}, RealSizeChoice::Refused},
      {{BoxAnswer::Extra}, RealSizeChoice::UseRealSize},
  };
  for (const auto& [answers, choice] : cases) {
    view.boxes.clear();
    view.answers = answers;
    EXPECT_EQ(presenter.offer_real_size(refusal, "1.00 GB"), choice);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].request.text, refusal);
    EXPECT_EQ(view.boxes[0].request.buttons, BoxButtons::Ok);
    EXPECT_EQ(view.boxes[0].request.extra_button, "Use only the first 1.00 GB");
  }
}

// Disks that come and go: the selection follows its disk (by serial number,
// model and size) whatever number and name it has now, never jumps to another
// one, and empties with a line naming the disk gone; a fixed disk is never
// selected by itself, not even after "Show All".
TEST(MainPresenterList, TheSelectionFollowsItsDisk) {
  struct Disks : DiskListSource {
    std::vector<DiskListEntry> now;
    std::vector<DiskListEntry> disks() override { return now; }
  } disks;
  auto disk = [](int number, const std::string& kernel_name, const std::string& serial, bool removable = true) {
    DiskListEntry entry;
    entry.drive_number = number;
    entry.disk_size = 16008609792ull;
    entry.removable = removable;
    entry.kernel_name = kernel_name;
    entry.identity = {"SanDisk", "Ultra", serial, "/dev/" + kernel_name};
    entry.text = disk_entry_text(number, entry.disk_size, entry.identity, removable);
    return entry;
  };
  MemorySettingsStore store;
  FakeMainView view;
  MainPresenter presenter(view, store, DiskSource(), &disks);
  disks.now = {disk(0, "sda", "", false), disk(1, "sdb", "A1"), disk(2, "sdc", "B2")};
  presenter.fill_disk_list(false);
  EXPECT_EQ(view.selected, 0);
  view.selected = 1;  // B2
  // Another stick comes first, and B2 comes back as sdd, Disk 3.
  disks.now = {disk(0, "sda", "", false), disk(1, "sdb", "C3"), disk(2, "sdc", "A1"), disk(3, "sdd", "B2")};
  presenter.refresh_disk_list();
  EXPECT_EQ(view.selected, 2);
  EXPECT_EQ(view.entries.at(2), "Disk 3 (14.91 GB) - SanDisk Ultra, /dev/sdd");
  // "Show All" keeps it; back to sticks only, too.
  view.answers = {BoxAnswer::Yes};
  presenter.OnShowAll();
  EXPECT_EQ(view.selected, 3);
  presenter.OnShowAll();
  EXPECT_EQ(view.selected, 2);
  // B2 pulled: nothing selected, the line under the list says which disk went.
  view.answers = {BoxAnswer::Yes};
  presenter.OnShowAll();
  disks.now = {disk(0, "sda", "", false), disk(1, "sdb", "C3"), disk(2, "sdc", "A1")};
  presenter.refresh_disk_list();
  EXPECT_EQ(view.selected, -1);
  EXPECT_EQ(presenter.identity_text(-1), "Disk 3 (SanDisk Ultra, 14.91 GB, /dev/sdd) is no longer there: select a disk.");
  // A fixed disk plugged in does not take the selection, nor the line's place;
  // a stick then is chosen as at the start.
  disks.now.push_back(disk(3, "sdd", "", false));
  presenter.refresh_disk_list();
  EXPECT_EQ(view.selected, -1);
  EXPECT_NE(presenter.identity_text(-1).find("is no longer there"), std::string::npos);
  disks.now.push_back(disk(4, "sde", "D4"));
  presenter.refresh_disk_list();
  EXPECT_EQ(view.selected, 4);

  // Only fixed disks: "Show All" lists them and selects none.
  view.selected = -1;
  disks.now = {disk(0, "sda", "", false), disk(1, "nvme0n1", "", false)};
  presenter.OnShowAll();  // back to sticks only: none
  EXPECT_EQ(view.selected, -1);
  presenter.OnShowAll();  // "Yes" to listing every disk
  EXPECT_TRUE(presenter.show_all());
  EXPECT_EQ(view.entries.size(), 2u);
  EXPECT_EQ(view.selected, -1);
}

// Which entries name the same disk.
TEST(MainPresenterList, SameDiskGoesByIdentity) {
  auto entry = [](int number, const std::string& kernel, const std::string& serial, std::uint64_t size) {
    DiskListEntry e;
    e.drive_number = number;
    e.kernel_name = kernel;
    e.disk_size = size;
    e.identity = {"SanDisk", "Ultra", serial, kernel.empty() ? "" : "/dev/" + kernel};
    return e;
  };
  struct Case {
    DiskListEntry a, b;
    bool same;
  } cases[] = {
      {entry(1, "sdb", "A1", kGiB), entry(4, "sdf", "A1", kGiB), true},    // re-plugged: new number and name
      {entry(1, "sdb", "A1", kGiB), entry(1, "sdb", "B2", kGiB), false},   // another stick under the same name
      {entry(1, "sdb", "", kGiB), entry(1, "sdb", "", 2 * kGiB), false},   // same name, another size
      {entry(1, "sdb", "", kGiB), entry(3, "sdb", "", kGiB), true},        // no serial: by name
      {entry(1, "sdb", "", kGiB), entry(1, "sdc", "", kGiB), false},
      {entry(2, "", "", kGiB), entry(2, "", "", kGiB), true},              // images: by number
  };
  for (const Case& c : cases) EXPECT_EQ(same_disk(c.a, c.b), c.same) << c.a.kernel_name << " " << c.b.kernel_name;
}

// A disk that fails while the worker writes, or when it is handed back: the
// failure is shown on the window's thread, no success is reported, and the
// window comes back enabled with its status line empty and no progress bar.
TEST(MainPresenterFaults, AFailingDiskEndsTheRunWithoutSuccess) {
  struct Case {
    DeviceOp op;
    int nth;  // from this request of its kind on, every one fails
    std::string message;  // what the box says, or how it begins
  };
  const Case cases[] = {
      // Which partition, that the stick is half-written; the writer's words below.
      {DeviceOp::Write, 40, "Partition 1 FAT32 (SWAP) could not be written: the stick is now half-written.\n"
                            "Check the stick (plug it in again, or into another port), then format it again.\n"
                            "Format Error"},
      {DeviceOp::Flush, 1, "can't flush device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MemoryDevice disk(kGiB);
    FaultScript script;
    script.fail_from(c.op, c.nth);
    const DiskSource served = served_disk(disk, script);
    struct OneStick : DiskListSource {
      std::vector<DiskListEntry> disks() override {
        DiskListEntry entry;
        entry.drive_number = 3;
        entry.text = "Disk 3 (1.00 GB)";
        entry.disk_size = kGiB;
        entry.removable = true;
        return {entry};
      }
    } stick;
    MemorySettingsStore store;
    FakeMainView view;
    MainPresenter presenter(view, store, served, &stick);
    presenter.plan.count = 2;
    presenter.fill_disk_list(false);
    presenter.OnFormat();
    ASSERT_EQ(view.boxes.size(), 2u);  // the warning, then the failure
    const FakeMainView::Box& failure = view.boxes[1];
    EXPECT_EQ(failure.request.text.rfind(c.message, 0), 0u) << failure.request.text;
    EXPECT_TRUE(failure.on_window_thread);
    EXPECT_EQ(presenter.job.outcome, JobOutcome::Failed);
    EXPECT_EQ(view.enabled, kDisabledPerStep);
    EXPECT_EQ(view.statuses.back(), "");
    EXPECT_FALSE(view.progress_shown);
    EXPECT_FALSE(view.waiting);
  }
}

}  // namespace
}  // namespace kelvorn::test
