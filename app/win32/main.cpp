// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn.exe: the desktop program on Windows.
#include <windows.h>

#include <cstdlib>

#include "app/win32/main_dlg.h"
#include "platform/seams.h"
#include "settings/win32/registry_settings_store.h"

// Runs the main dialog until it ends; the store is declared first so it outlives the dialog, and
// the exit code is 0 however it ended.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  kelvorn::RegistrySettingsStore store;  // HKEY_CURRENT_USER\software\<program>\Settings
  kelvorn::win32::CMainDlg dlg(store);
  dlg.use_seams(kelvorn::read_run_context(std::getenv).seams);
  dlg.run(nullptr);
  return 0;
}
