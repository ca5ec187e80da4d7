// SPDX-License-Identifier: GPL-3.0-or-later
// A source file opened again, read ahead in large requests on the bounded
// thread (POSIX systems).
#include "content/source_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/printable.h"
#include "content/source_look_up.h"

namespace kelvorn {
namespace {

constexpr std::size_t kReadAhead = 1u << 20;  // the least one read asks for

int as_fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

SourceFile::~SourceFile() { close_file(); }

void SourceFile::close_file() {
  // A file whose file system stopped answering is left open: closing it asks that file system too.
  if (handle_ >= 0 && !(reads_ && reads_->given_up())) close(as_fd(handle_));
  handle_ = -1;
  stamp_.reset();
  window_.clear();
}

bool SourceFile::open(const std::string& path, std::string* message) {
  close_file();
  path_ = path;
  const int fd = ::open(path.c_str(), kSourceOpen);
  if (fd < 0) {
    *message = open_failure(path, errno);
    return false;
  }
  handle_ = fd;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *message = changed_while_copied(path);
    close_file();
    return false;
  }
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
  const int fd = as_fd(handle_);
  const SourceReads::Answer answer = reads_->read(want, [fd, offset](std::uint8_t* into, std::size_t n, int* error) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = pread(fd, into + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        *error = errno;
        return -1LL;
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
  });
  if (!answer.answered) {
    *message = source_unanswered(path_, reads_->patience());
    return false;
  }
  if (answer.bytes < 0) {
    *message = source_failure(path_, answer.error);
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
  if (handle_ < 0) {
    *message = source_failure(path_, EBADF);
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
  Looked now;
  if (!look_up(*reads_, as_fd(handle_), "", kStatOnly, path_, &now, message)) return false;
  if (source_unchanged(*stamp_, now.stamp, StampCheck::All)) return true;
  *message = changed_while_copied(path_);
  return false;
}

}  // namespace kelvorn
