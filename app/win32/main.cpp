// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn.exe: the desktop program on Windows.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/program_arguments.h"
#include "app/win32/main_dlg.h"
#include "base/seams.h"
#include "base/win32/wide_text.h"
#include "os/disk_access.h"
#include "settings/win32/registry_settings_store.h"

namespace {

// The program's arguments in UTF-8, the program's name first.
std::vector<std::string> program_arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide && i < count; ++i) arguments.push_back(kelvorn::narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

// The text with Windows line ends.
std::string with_crlf(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

// Shows an answer where the caller reads it: on the standard output it was
// given (a file or a pipe), else on the console of the command line that
// started the program, else in a message box (started from the desktop).
void show_answer(const std::string& text) {
  const std::string lines = with_crlf(text);
  const auto length = static_cast<DWORD>(lines.size());
  DWORD written = 0;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN &&
      WriteFile(out, lines.data(), length, &written, nullptr)) {
    return;
  }
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    const std::wstring wide = kelvorn::widen(lines);
    const bool shown = console != INVALID_HANDLE_VALUE &&
                       WriteConsoleW(console, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    FreeConsole();
    if (shown) return;
  }
  MessageBoxW(nullptr, kelvorn::widen(text).c_str(), L"Kelvorn", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // --help and --version are answered without opening a window.
  const std::vector<std::string> arguments = program_arguments();
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  if (const auto answer = kelvorn::answer_arguments(static_cast<int>(argv.size()), argv.data())) {
    show_answer(answer->text);
    return answer->exit_code;
  }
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
