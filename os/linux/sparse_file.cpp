// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/sparse_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/printable.h"

namespace kelvorn {

// Creates a new file of the given size without writing data to it.
Outcome create_sparse_file(const std::string& path, std::uint64_t size) {
  // O_EXCL refuses an existing path, so failed sizing never unlinks an older file.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return system_failure("can't create " + printable(path) + ": " + std::strerror(errno));
  Outcome sized;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    sized = system_failure("can't size " + printable(path) + ": " + std::strerror(errno));
  }
  ::close(fd);
  // A set Outcome means failure.
  if (sized) ::unlink(path.c_str());
  return sized;
}

}  // namespace kelvorn
