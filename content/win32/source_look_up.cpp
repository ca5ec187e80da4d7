// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/win32/source_look_up.h"

#include <cstring>

namespace kelvorn::win32 {

bool look_up(SourceReads& reads, const std::wstring& path, bool follow, HANDLE open, const std::string& shown,
             Looked* looked, std::string* message) {
  // The thread gets its own copy of the path: a look given up on may end after this returns.
  const SourceReads::Answer answer =
      reads.read(sizeof(Looked), [path, follow, open](std::uint8_t* into, std::size_t, int*) {
        Looked found;
        HANDLE handle = open;
        if (handle == INVALID_HANDLE_VALUE) handle = found.handle = open_source(path, follow).release();
        found.looked = handle != INVALID_HANDLE_VALUE && handle_facts(handle, &found.facts);
        if (!found.looked) found.error = GetLastError();
        std::memcpy(into, &found, sizeof found);
        return static_cast<long long>(sizeof found);
      });
  if (!answer.answered) {
    *message = source_unanswered(shown, reads.patience());
    return false;
  }
  std::memcpy(looked, answer.data, sizeof *looked);
  if (looked->looked) return true;
  *message = failed(shown, looked->error);
  if (looked->handle != INVALID_HANDLE_VALUE) CloseHandle(looked->handle);
  looked->handle = INVALID_HANDLE_VALUE;
  return false;
}

}  // namespace kelvorn::win32
