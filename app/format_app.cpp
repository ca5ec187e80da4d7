#include "app/format_app.h"

#include "app/main_dlg.h"
#include "app/template_dialog.h"

namespace kelvorn {

CFormatApp::CFormatApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("kelvorn"));
  setApplicationDisplayName(QStringLiteral("Kelvorn"));
  setApplicationVersion(QStringLiteral("1.4"));
  setDesktopFileName(QStringLiteral("kelvorn"));
  setWindowIcon(program_icon());
}

CFormatApp::~CFormatApp() = default;

bool CFormatApp::InitInstance() {
  store_ = std::make_unique<FileSettingsStore>();
  CMainDlg dlg(*store_);
  dlg.exec();
  return false;
}

}  // namespace kelvorn
