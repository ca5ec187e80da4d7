// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a scanned tree's entries again (POSIX systems).
#include "content/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "content/source_stamp_posix.h"

namespace kelvorn {
namespace {

constexpr std::size_t kReadAhead = 1u << 20;  // the least one read asks for
constexpr std::chrono::nanoseconds kSettle = std::chrono::milliseconds(500);  // see SourceOpener::settle

std::string failed(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// The open flags of every source entry: no link followed, no wait on a FIFO
// or device put in a file's place.
constexpr int kSourceOpen = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// An open that failed because something else now has the name: a link
// (ELOOP), a file where a folder was (ENOTDIR), a socket (ENXIO).
bool replaced(int error) { return error == ELOOP || error == ENOTDIR || error == ENXIO; }

std::string open_failure(const std::string& path, int error) {
  return replaced(error) ? changed_while_copied(path) : failed(path, error);
}

int as_fd(std::intptr_t handle) { return static_cast<int>(handle); }

// Exactly what the scan records for an entry, from its open descriptor (no
// name) or its name in the open folder `fd`.
bool stamp_of(int fd, const char* name, SourceStamp* stamp) {
  struct stat st {};
  const bool own = name == nullptr || *name == '\0';
  if ((own ? fstat(fd, &st) : fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW)) != 0) return false;
  *stamp = source_stamp(st);
  return true;
}

// What one look at an entry found: its descriptor (opened) and its stamp.
struct Looked {
  int fd = -1;
  int error = 0;
  bool stamped = false;
  SourceStamp stamp;
};

constexpr int kStatOnly = -1;

// Opens `name` of the open folder `folder` with `flags` (kStatOnly: only
// looks at it) and takes its stamp, on the reads' thread so that a file
// system that stops answering is given up on in time. False with *message
// naming `path`.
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
  *message = flags != kStatOnly && looked->fd < 0 ? open_failure(path, looked->error) : failed(path, looked->error);
  if (looked->fd >= 0) close(looked->fd);
  return false;
}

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
    *message = failed(path_, answer.error);
    return false;
  }
  if (static_cast<std::uint64_t>(answer.bytes) < length) {
    *message = path_ + ": the file became shorter while it was copied";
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
    *message = failed(path_, EBADF);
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

SourceOpener::SourceOpener(const SourceTree& tree, std::chrono::milliseconds patience)
    : tree_(tree), reads_(std::make_shared<SourceReads>(patience)) {}

SourceOpener::~SourceOpener() {
  for (const auto& [index, handle] : folders_) close(as_fd(handle));
}

// Makes `folder` the last of the open folders, opening those on its way that
// are not open yet; each must be the folder the scan read.
bool SourceOpener::enter(std::size_t folder, std::string* message) {
  std::vector<std::size_t> way{folder};
  while (way.back() != 0) way.push_back(tree_.entries[way.back()].parent);
  std::reverse(way.begin(), way.end());
  std::size_t kept = 0;
  while (kept < folders_.size() && kept < way.size() && folders_[kept].first == way[kept]) ++kept;
  while (folders_.size() > kept) {
    close(as_fd(folders_.back().second));
    folders_.pop_back();
  }
  for (std::size_t k = kept; k < way.size(); ++k) {
    const SourceEntry& entry = tree_.entries[way[k]];
    // The folder itself is named by its path (a link to it is taken, as the scan did).
    Looked looked;
    if (!(k == 0 ? look_up(*reads_, AT_FDCWD, tree_.root, (kSourceOpen & ~O_NOFOLLOW) | O_DIRECTORY, entry.path,
                           &looked, message)
                 : look_up(*reads_, as_fd(folder_handle()), entry.name, kSourceOpen | O_DIRECTORY, entry.path,
                           &looked, message))) {
      return false;
    }
    folders_.emplace_back(way[k], looked.fd);
    if (!source_unchanged(entry.stamp, looked.stamp, StampCheck::Identity)) {
      *message = changed_while_copied(entry.path);
      return false;
    }
  }
  return true;
}

bool SourceOpener::open(std::size_t index, SourceFile* file, std::string* message) {
  file->close_file();
  const SourceEntry& entry = tree_.entries[index];
  file->path_ = entry.path;
  if (!enter(entry.parent, message)) return false;
  Looked looked;
  if (!look_up(*reads_, as_fd(folder_handle()), entry.name, kSourceOpen, entry.path, &looked, message)) return false;
  const int fd = looked.fd;
  file->handle_ = fd;
  if (!source_unchanged(entry.stamp, looked.stamp, StampCheck::All)) {
    *message = changed_while_copied(entry.path);
    file->close_file();
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file->stamp_ = entry.stamp;
  file->reads_ = reads_;
  return true;
}

// Waits until the newest change time of the tree's files is kSettle old (at
// most kSettle): a write that was under way when the scan saw a file (its
// times are set as it begins) has then ended, and one begun later shows in
// the file's stamp.
void SourceOpener::settle() const {
  std::int64_t newest = 0;
  for (const SourceEntry& entry : tree_.entries) {
    if (entry.kind == SourceKind::File) newest = std::max(newest, entry.stamp.ctime_ns);
  }
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t wait = newest + kSettle.count() - nanoseconds(now);
  if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<std::int64_t>(wait, kSettle.count())));
}

bool SourceOpener::check_tree(std::string* message) {
  settle();
  for (std::size_t index = 0; index < tree_.entries.size(); ++index) {
    const SourceEntry& entry = tree_.entries[index];
    if (entry.kind == SourceKind::Directory) {
      if (!enter(index, message)) return false;
      continue;
    }
    if (!enter(entry.parent, message)) return false;
    Looked now;
    if (!look_up(*reads_, as_fd(folder_handle()), entry.name, kStatOnly, entry.path, &now, message)) return false;
    if (!source_unchanged(entry.stamp, now.stamp, StampCheck::All)) {
      *message = changed_while_copied(entry.path);
      return false;
    }
  }
  return true;
}

}  // namespace kelvorn
