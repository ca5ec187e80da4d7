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
#include "job/settings_store.h"
#include "platform/disk_access.h"
#include "res/resource.h"
#include "tests/app/app_test_support.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {
namespace {

TEST(UdisksDesktop, FormatsTheOfferedDiskThroughTheService) {
  const char* drive_text = std::getenv("KELVORN_UDISKS_DESKTOP_DRIVE");
  if (!drive_text) GTEST_SKIP() << "runs under tests/udisks/udisks_stack.sh";
  ASSERT_NE(geteuid(), 0u) << "must run as a user who is not root";
  const int drive = std::atoi(drive_text);
  FrontEndDiskAccess disks;  // as the program's start chooses
  ASSERT_EQ(disks.access(), DiskAccess::Udisks);

  TempDir dir("udisks-desktop");
  FileSettingsStore store(dir.path() + "/kelvorn.ini");
  BoxRecorder boxes;  // Yes to "Show All" and to the warning
  CMainDlg dlg(store);
  show_active(dlg);
  dlg.OnShowAll();  // a loop device is not removable
  const int index = dlg.disk_list->findData(drive);
  ASSERT_GE(index, 0) << "the service's disk is not in the list";
  dlg.disk_list->setCurrentIndex(index);
  dlg.plan.count = 2;
  dlg.plan.types[0] = 1;
  dlg.plan.labels[0] = "DESK1";
  dlg.plan.types[1] = 0;
  dlg.plan.labels[1] = "DESK2";
  dlg.plan.different_sizes = false;

  QTest::mouseClick(dlg.control_as<QPushButton>(res::IDC_FORMAT), Qt::LeftButton);
  const std::vector<std::string> texts = boxes.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "USB Stick successfully formatted") << ::testing::PrintToString(texts);
  EXPECT_EQ(dlg.job.outcome, JobOutcome::Formatted);
}

}  // namespace
}  // namespace kelvorn::test
