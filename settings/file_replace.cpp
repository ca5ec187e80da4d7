// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/file_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kelvorn {

namespace {

// The prefix of the new files made beside `path`; the writer's process id follows.
std::string temp_prefix(const std::string& path) { return path + ".new-"; }

// Removes the new files that writers stopped midway (killed) left beside
// `path`: those whose process is gone.
void remove_stale_temps(const std::string& path) {
  // A bare file name has an empty parent path; made absolute, it names a folder that can be
  // listed.
  const std::filesystem::path target = std::filesystem::absolute(path);
  const std::string prefix = temp_prefix(target.filename().string());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // strtol stops at the dash after the process id: "kelvorn.ini.new-4711-0" gives 4711.
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // Signal 0 only tests whether the process exists. Just ESRCH proves it gone; EPERM means it
    // runs under another user, and its file stays.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(entry.path().c_str());
  }
}

// A file beside `path` that did not exist before: its descriptor, or -1.
int create_beside(const std::string& path, mode_t mode, std::string* temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = temp_prefix(path) + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    // Only a name already taken is worth another attempt; other errors go to the caller in errno.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// write may take only part of the bytes, so the loop goes on from what is done.
bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so a reason is supplied for the caller's message.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void sync_folder(const std::string& path) {
  std::string folder = std::filesystem::absolute(path).parent_path().string();
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string replace_file(const std::string& path, const std::string& bytes) {
  struct stat old {};
  const bool existed = ::stat(path.c_str(), &old) == 0;
  remove_stale_temps(path);
  std::string temp;
  int fd = create_beside(path, existed ? (old.st_mode & 07777) : 0666, &temp);
  if (fd < 0) return std::strerror(errno);
  // fchmod is needed because the umask may have cleared bits of the mode given to open. fsync
  // comes before the rename, so that the new name never points to contents not yet on the medium.
  bool ok = (!existed || ::fchmod(fd, old.st_mode & 07777) == 0) && write_all(fd, bytes) && ::fsync(fd) == 0;
  // Saved now, as close and unlink may overwrite errno.
  int reason = errno;
  // close can report a late write error, which must also stop the rename.
  if (::close(fd) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) {
    // The file is already replaced here, so a failed folder sync is not reported.
    sync_folder(path);
    return {};
  }
  if (ok) reason = errno;
  ::unlink(temp.c_str());
  return std::strerror(reason);
}

}  // namespace kelvorn
