// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program as a user who is not root: the disks come from the
// udisks2 service, and a Format run goes through it from the list to the
// success message. Runs only under tests/udisks/udisks_stack.sh, which starts
// it as such a user and judges the disk afterwards.
#include <unistd.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "app/main_dlg.h"
#include "settings/settings_store.h"
#include "os/disk_access.h"
#include "res/resource.h"
#include "tests/app/app_test_support.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {
namespace {

// The drive the stack offers, selected in a shown main dialog after "Show All"
// (a loop device is not removable); -1 when these cases run without the stack.
int select_offered_drive(CMainDlg& dlg) {
  const char* drive_text = std::getenv("KELVORN_UDISKS_DESKTOP_DRIVE");
  if (!drive_text) return -1;
  const int drive = std::atoi(drive_text);
  show_active(dlg);
  dlg.OnShowAll();
  const int index = dlg.disk_list->findData(drive);
  if (index >= 0) dlg.disk_list->setCurrentIndex(index);
  return index >= 0 ? drive : -2;
}

TEST(UdisksDesktop, FormatsTheOfferedDiskThroughTheService) {
  if (!std::getenv("KELVORN_UDISKS_DESKTOP_DRIVE")) GTEST_SKIP() << "runs under tests/udisks/udisks_stack.sh";
  ASSERT_NE(geteuid(), 0u) << "must run as a user who is not root";
  FrontEndDiskAccess disks(read_run_context(std::getenv));  // as the program's start chooses
  ASSERT_EQ(disks.access(), DiskAccess::Udisks);

  TempDir dir("udisks-desktop");
  FileSettingsStore store(dir.path() + "/kelvorn.ini");
  BoxRecorder boxes;  // Yes to "Show All" and to the warning
  CMainDlg dlg(store, disks.disks(), nullptr, nullptr, boxes.handler());
  ASSERT_GE(select_offered_drive(dlg), 0) << "the service's disk is not in the list";
  dlg.plan.count = 2;
  dlg.plan.types[0] = 1;
  dlg.plan.labels[0] = "DESK1";
  dlg.plan.types[1] = 0;
  dlg.plan.labels[1] = "DESK2";
  dlg.plan.different_sizes = false;

  QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton);
  const std::vector<std::string> texts = boxes.texts();
  ASSERT_FALSE(texts.empty());
  // A second line may follow where the kernel does not show the new partitions yet.
  EXPECT_EQ(texts.back().rfind("USB Stick successfully formatted", 0), 0u) << ::testing::PrintToString(texts);
  EXPECT_EQ(dlg.job.outcome, JobOutcome::Formatted);
}

// A user the system's policy refuses sees the service's reason under "can't open device".
TEST(UdisksDesktop, ARefusedUserSeesTheReason) {
  const char* device = std::getenv("KELVORN_UDISKS_DESKTOP_REFUSED");
  if (!device) GTEST_SKIP() << "runs under tests/udisks/udisks_stack.sh as a user outside the rule";
  FrontEndDiskAccess disks(read_run_context(std::getenv));
  ASSERT_EQ(disks.access(), DiskAccess::Udisks);
  TempDir dir("udisks-refused");
  FileSettingsStore store(dir.path() + "/kelvorn.ini");
  BoxRecorder boxes;
  CMainDlg dlg(store, disks.disks(), nullptr, nullptr, boxes.handler());
  ASSERT_GE(select_offered_drive(dlg), 0) << "the service's disk is not in the list";
  QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton);
  const std::vector<std::string> texts = boxes.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().rfind("can't open device\n" + std::string(device) + ": not authorized", 0), 0u)
      << ::testing::PrintToString(texts);
  EXPECT_EQ(dlg.job.outcome, JobOutcome::Stopped);
}

}  // namespace
}  // namespace kelvorn::test
