// Pictures of the dialogs for the documentation. Runs only when
// KELVORN_SCREENSHOT_DIR names the folder to write them to, preferably on a
// real X server (xvfb-run) so that the desktop's fonts are used:
//   export KELVORN_SCREENSHOT_DIR=docs/screenshots QT_QPA_PLATFORM=xcb
//   xvfb-run -a build/tests/app/test_app --gtest_filter='Screenshots*'
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/about_dlg.h"
#include "app/main_dlg.h"
#include "app/settings_dlg.h"
#include "job/settings_store.h"
#include "platform/disk_namespace.h"
#include "res/resource.h"
#include "tests/app/app_test_support.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {
namespace {

class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("KELVORN_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "KELVORN_SCREENSHOT_DIR is not set";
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
  setenv(kImageDirVariable, dir.path().c_str(), 1);
  FileSettingsStore store(dir.path() + "/kelvorn.ini");

  CMainDlg main(store);
  main.set_status("Formatting Partition 2 ext2 (KOLU1) ...");
  save(main, "main-dialog.png");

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
  unsetenv(kImageDirVariable);
}

}  // namespace
}  // namespace kelvorn::test
