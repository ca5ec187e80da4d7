// SPDX-License-Identifier: GPL-3.0-or-later
// A source file opened again, read ahead in large positioned requests on the
// bounded thread (Windows). A lone file is opened through its long path
// without following a reparse point; one that is now a link, a junction or a
// folder is not what the caller meant.
#include "content/source_file.h"

#include <algorithm>
#include <cstring>

#include "base/printable.h"
#include "content/win32/source_look_up.h"

namespace kelvorn {
namespace {

constexpr std::size_t kReadAhead = 1u << 20;  // the least one read asks for
constexpr std::size_t kMostPerRead = 1u << 30;

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Up to `length` bytes at `offset` (fewer only at the end), or -1 with the system's error.
long long read_whole(HANDLE handle, std::uint64_t offset, std::uint8_t* into, std::size_t length, int* error) {
  std::size_t done = 0;
  while (done < length) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, into + done, static_cast<DWORD>(std::min(length - done, kMostPerRead)), &got, &at)) {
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

}  // namespace

SourceFile::~SourceFile() { close_file(); }

void SourceFile::close_file() {
  // A file whose file system stopped answering is left open: closing it asks that file system too.
  if (handle_ != -1 && !(reads_ && reads_->given_up())) CloseHandle(as_handle(handle_));
  handle_ = -1;
  stamp_.reset();
  window_.clear();
}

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

// Reads [offset, offset + length) and what follows up to kReadAhead (inside
// the size the scan saw): into `to` when given (a read of kReadAhead or
// more), else into the window.
bool SourceFile::fetch(std::uint64_t offset, std::size_t length, void* to, std::string* message) {
  if (!reads_) reads_ = std::make_shared<SourceReads>();
  std::size_t want = length;
  if (length < kReadAhead) {
    const std::uint64_t end = stamp_ ? std::max<std::uint64_t>(stamp_->size, offset + length) : offset + kReadAhead;
    want = static_cast<std::size_t>(std::min<std::uint64_t>(offset + kReadAhead, end) - offset);
  }
  const HANDLE handle = as_handle(handle_);
  const SourceReads::Answer answer =
      reads_->read(want, [handle, offset](std::uint8_t* into, std::size_t n, int* error) {
        return read_whole(handle, offset, into, n, error);
      });
  if (!answer.answered) {
    *message = source_unanswered(path_, reads_->patience());
    return false;
  }
  if (answer.bytes < 0) {
    *message = win32::failed(path_, static_cast<DWORD>(answer.error));
    return false;
  }
  if (static_cast<std::uint64_t>(answer.bytes) < length) {
    *message = printable(path_) + ": the file became shorter while it was copied";
    return false;
  }
  if (to != nullptr) {
    std::memcpy(to, answer.data, length);
    return true;
  }
  window_.assign(answer.data, answer.data + answer.bytes);
  window_at_ = offset;
  return true;
}

bool SourceFile::read_at(std::uint64_t offset, void* buffer, std::size_t length, std::string* message) {
  if (handle_ == -1) {
    *message = win32::failed(path_, ERROR_INVALID_HANDLE);
    return false;
  }
  if (length >= kReadAhead) return fetch(offset, length, buffer, message);
  const bool inside = offset >= window_at_ && offset + length <= window_at_ + window_.size();
  if (!inside && !fetch(offset, length, nullptr, message)) return false;
  std::memcpy(buffer, window_.data() + (offset - window_at_), length);
  return true;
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
