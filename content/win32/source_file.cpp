// SPDX-License-Identifier: GPL-3.0-or-later
// A source file opened again and looked at after its last read (Windows);
// its reads, in large positioned requests on the bounded thread, are
// content/source_file_reads.cpp. A lone file is opened through its long path
// without following a reparse point; one that is now a link, a junction or a
// folder is not what the caller meant.
#include "content/source_file.h"

#include <algorithm>

#include "content/source_file_io.h"
#include "content/win32/source_look_up.h"

namespace kelvorn {
namespace {

constexpr std::size_t kMostPerRead = 1u << 30;

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

void close_source(std::intptr_t handle) { CloseHandle(as_handle(handle)); }

bool SourceFile::open(const std::string& path, std::string* message) {
  close_file();
  path_ = path;
  win32::FileHandle handle = win32::open_source(win32::long_path(path), false);
  win32::HandleFacts facts;
  if (!handle.valid() || !win32::handle_facts(handle.get(), &facts)) {
    *message = win32::failed(path, GetLastError());
    return false;
  }
  if (facts.link() || facts.folder()) {
    *message = changed_while_copied(path);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle.release());
  return true;
}

long long read_source(std::intptr_t handle, std::uint64_t offset, std::uint8_t* into, std::size_t length, int* error) {
  std::size_t done = 0;
  while (done < length) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD got = 0;
    if (!ReadFile(as_handle(handle), into + done, static_cast<DWORD>(std::min(length - done, kMostPerRead)), &got,
                  &at)) {
      const DWORD failure = GetLastError();
      if (failure != ERROR_HANDLE_EOF) {
        *error = static_cast<int>(failure);
        return -1;
      }
      got = 0;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<long long>(done);
}

std::string read_failure(const std::string& path, int error) {
  return win32::failed(path, error != 0 ? static_cast<DWORD>(error) : ERROR_INVALID_HANDLE);
}

bool SourceFile::unchanged(std::string* message) const {
  if (!stamp_) return true;
  win32::Looked now;
  if (!win32::look_up(*reads_, {}, false, as_handle(handle_), path_, &now, message)) return false;
  if (source_unchanged(*stamp_, win32::source_stamp(now.facts), StampCheck::All)) return true;
  *message = changed_while_copied(path_);
  return false;
}

}  // namespace kelvorn
