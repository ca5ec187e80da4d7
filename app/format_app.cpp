// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/format_app.h"

#include "app/disk_list_provider.h"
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

bool CFormatApp::InitInstance(const RunContext& context, const FrontEndDiskAccess& access) {
  store_ = std::make_unique<FileSettingsStore>();
  // Outlives the dialog that lists its disks.
  SystemDiskListProvider listed(access.disks(), context.image_folder);
  CMainDlg dlg(*store_, access.disks(), nullptr, &listed);
  dlg.use_seams(context.seams);
  // Without a way to the disks, the line under the empty list says how to get one.
  dlg.set_no_disk_access(access.access() == DiskAccess::None);
  dlg.exec();
  return false;
}

}  // namespace kelvorn
