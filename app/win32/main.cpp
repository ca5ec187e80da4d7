// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn.exe: the desktop program on Windows.
#include <windows.h>

#include <cstdlib>

#include "app/win32/main_dlg.h"
#include "base/seams.h"
#include "base/win32/wide_text.h"
#include "os/disk_access.h"
#include "settings/win32/registry_settings_store.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const kelvorn::RunContext context = kelvorn::read_run_context(std::getenv);
  if (!context.problem.empty()) {
    MessageBoxW(nullptr, kelvorn::widen(context.problem).c_str(), L"Kelvorn", MB_OK | MB_ICONERROR);
    return 2;
  }
  const kelvorn::FrontEndDiskAccess disks(context);  // the physical drives, or the images of image mode
  kelvorn::RegistrySettingsStore store;  // HKEY_CURRENT_USER\software\<program>\Settings
  kelvorn::win32::CMainDlg dlg(store, disks.disks());
  dlg.use_seams(context.seams);
  dlg.run(nullptr);
  return 0;
}
