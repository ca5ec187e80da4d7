// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/sparse_file.h"

#include <windows.h>
#include <winioctl.h>

#include "base/printable.h"
#include "base/win32/wide_text.h"

namespace kelvorn {

namespace {

std::string system_error(const std::string& what) { return what + ": error " + std::to_string(GetLastError()); }

}  // namespace

Outcome create_sparse_file(const std::string& path, std::uint64_t size) {
  std::wstring wide = widen(path);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return system_failure(system_error("can't create " + printable(path)));
  // Sparse before it grows, so that growing allocates nothing.
  DWORD returned = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  Outcome sized;
  if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    sized = system_failure(system_error("can't size " + printable(path)));
  }
  CloseHandle(file);
  if (sized) DeleteFileW(wide.c_str());
  return sized;
}

}  // namespace kelvorn
