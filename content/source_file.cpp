// SPDX-License-Identifier: GPL-3.0-or-later
// A source file opened again and looked at after its last read (POSIX
// systems); its reads are content/source_file_reads.cpp.
#include "content/source_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "content/source_file_io.h"
#include "content/source_look_up.h"

namespace kelvorn {
namespace {

// Opens a lone file, reads from descriptors at given offsets and compares a file with its recorded
// stamp. Descriptors travel as std::intptr_t, the type the shared reading code uses. That code
// calls read_source for the bytes, read_failure for the message and close_source at the end.
int as_fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

void close_source(std::intptr_t handle) { close(as_fd(handle)); }

bool SourceFile::open(const std::string& path, std::string* message) {
  // Also drops the old stamp and window, so no bytes of the previous file are served for this one.
  close_file();
  path_ = path;
  const int fd = ::open(path.c_str(), kSourceOpen);
  if (fd < 0) {
    *message = open_failure(path, errno);
    return false;
  }
  // Stored before the checks, so that close_file can close it when they fail.
  handle_ = fd;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *message = changed_while_copied(path);
    close_file();
    return false;
  }
  return true;
}

long long read_source(std::intptr_t handle, std::uint64_t offset, std::uint8_t* into, std::size_t length, int* error) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = pread(as_fd(handle), into + done, length - done, static_cast<off_t>(offset + done));
    // A signal interrupted the read; it is asked again from the same point.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = errno;
      return -1;
    }
    // End of file: the short count goes back, and fetch decides whether it is enough.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(done);
}

std::string read_failure(const std::string& path, int error) { return source_failure(path, error != 0 ? error : EBADF); }

bool SourceFile::unchanged(std::string* message) const {
  // A file opened by its path alone has no stamp, so there is nothing to compare.
  if (!stamp_) return true;
  Looked now;
  if (!look_up(*reads_, as_fd(handle_), "", kStatOnly, path_, &now, message)) return false;
  if (source_unchanged(*stamp_, now.stamp, StampCheck::All)) return true;
  *message = changed_while_copied(path_);
  return false;
}

}  // namespace kelvorn
