// SPDX-License-Identifier: GPL-3.0-or-later
// A source file's bytes, read ahead in large positioned requests on the
// bounded thread: the same on every system (content/source_file_io.h).
#include <algorithm>
#include <cstring>

#include "base/printable.h"
#include "content/source_file.h"
#include "content/source_file_io.h"

namespace kelvorn {
namespace {

constexpr std::size_t kReadAhead = 1u << 20;  // the least one read asks for

}  // namespace

SourceFile::~SourceFile() { close_file(); }

void SourceFile::close_file() {
  // A file whose file system stopped answering is left open: closing it asks that file system too.
  if (handle_ != -1 && !(reads_ && reads_->given_up())) close_source(handle_);
  handle_ = -1;
  stamp_.reset();
  window_.clear();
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
  const std::intptr_t handle = handle_;
  const SourceReads::Answer answer = reads_->read(want, [handle, offset](std::uint8_t* into, std::size_t n, int* error) {
    return read_source(handle, offset, into, n, error);
  });
  if (!answer.answered) {
    *message = source_unanswered(path_, reads_->patience());
    return false;
  }
  if (answer.bytes < 0) {
    *message = read_failure(path_, answer.error);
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
    *message = read_failure(path_, 0);
    return false;
  }
  if (length >= kReadAhead) return fetch(offset, length, buffer, message);
  const bool inside = offset >= window_at_ && offset + length <= window_at_ + window_.size();
  if (!inside && !fetch(offset, length, nullptr, message)) return false;
  std::memcpy(buffer, window_.data() + (offset - window_at_), length);
  return true;
}

}  // namespace kelvorn
