// SPDX-License-Identifier: GPL-3.0-or-later
// A scanned file opened again for its bytes (Windows): through its long path,
// without following a reparse point; one that is now a link, a junction or a
// folder is not what the scan saw. Reads are positioned, in the requests the
// copy asks for.
#include <algorithm>

#include "base/printable.h"
#include "content/source_tree.h"
#include "content/win32/source_handles.h"

namespace kelvorn {

SourceFile::~SourceFile() {
  if (fd_ >= 0) CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd_)));
}

bool SourceFile::open(const std::string& path, std::string* message) {
  if (fd_ >= 0) CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd_)));
  fd_ = -1;
  path_ = path;
  win32::FileHandle handle = win32::open_source(win32::long_path(path), false);
  win32::HandleFacts facts;
  if (!handle.valid() || !win32::handle_facts(handle.get(), &facts)) {
    *message = win32::failed(path, GetLastError());
    return false;
  }
  if (facts.link() || facts.folder()) {
    *message = printable(path) + ": changed while it was copied";
    return false;
  }
  // Kernel handles are small multiples of four: the descriptor field keeps one.
  fd_ = static_cast<int>(reinterpret_cast<std::intptr_t>(handle.release()));
  return true;
}

bool SourceFile::read_at(std::uint64_t offset, void* buffer, std::size_t length, std::string* message) {
  const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd_));
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    constexpr std::size_t kMostPerRead = 1u << 30;
    const DWORD want = static_cast<DWORD>(std::min(length - done, kMostPerRead));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, bytes + done, want, &got, &at)) {
      const DWORD error = GetLastError();
      if (error != ERROR_HANDLE_EOF) {
        *message = win32::failed(path_, error);
        return false;
      }
      got = 0;
    }
    if (got == 0) {
      *message = printable(path_) + ": the file became shorter while it was copied";
      return false;
    }
    done += got;
  }
  return true;
}

}  // namespace kelvorn
