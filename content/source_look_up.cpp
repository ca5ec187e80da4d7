// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/source_look_up.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/printable.h"
#include "content/source_stamp_posix.h"

namespace kelvorn {
namespace {

// Exactly what the scan records for an entry, from its open descriptor (no
// name) or its name in the open folder `fd`.
bool stamp_of(int fd, const char* name, SourceStamp* stamp) {
  struct stat st {};
  // An empty name stands for the descriptor itself, so one helper serves a file just opened and,
  // in a stat-only look, the folder handed in.
  const bool own = name == nullptr || *name == '\0';
  if ((own ? fstat(fd, &st) : fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW)) != 0) return false;
  *stamp = source_stamp(st);
  return true;
}

}  // namespace

std::string source_failure(const std::string& path, int error) { return printable(path) + ": " + std::strerror(error); }

std::string open_failure(const std::string& path, int error) {
  // The open flags turn a replaced entry into these errors: ELOOP for a link, ENOTDIR where a
  // folder was asked for, ENXIO for a socket.
  const bool replaced = error == ELOOP || error == ENOTDIR || error == ENXIO;
  return replaced ? changed_while_copied(path) : source_failure(path, error);
}

bool look_up(SourceReads& reads, int folder, const std::string& name, int flags, const std::string& path,
             Looked* looked, std::string* message) {
  const SourceReads::Answer answer =
      reads.read(sizeof(Looked), [folder, name, flags](std::uint8_t* into, std::size_t, int*) {
        Looked found;
        if (flags == kStatOnly) {
          found.stamped = stamp_of(folder, name.c_str(), &found.stamp);
        } else {
          found.fd = openat(folder, name.c_str(), flags);
          found.stamped = found.fd >= 0 && stamp_of(found.fd, nullptr, &found.stamp);
        }
        // Taken at once, before another call can overwrite errno.
        if (!found.stamped) found.error = errno;
        std::memcpy(into, &found, sizeof found);
        return static_cast<long long>(sizeof found);
      });
  if (!answer.answered) {
    *message = source_unanswered(path, reads.patience());
    return false;
  }
  std::memcpy(looked, answer.data, sizeof *looked);
  if (looked->stamped) return true;
  *message = flags != kStatOnly && looked->fd < 0 ? open_failure(path, looked->error) : source_failure(path, looked->error);
  // The open worked but the stamp did not, so the descriptor is closed here. On true it is the
  // caller's to close.
  if (looked->fd >= 0) close(looked->fd);
  return false;
}


}  // namespace kelvorn
