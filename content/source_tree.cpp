// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a source folder into its model (POSIX systems).
#include "content/source_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "base/printable.h"

namespace kelvorn {
namespace {

// Paths in messages are escaped: a name may hold any byte but '/' and NUL.
std::string failed(const std::string& path, int error) { return printable(path) + ": " + std::strerror(error); }

SourceKind kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return SourceKind::Directory;
  if (S_ISLNK(mode)) return SourceKind::Symlink;
  if (S_ISFIFO(mode)) return SourceKind::Fifo;
  if (S_ISSOCK(mode)) return SourceKind::Socket;
  if (S_ISCHR(mode)) return SourceKind::CharDevice;
  if (S_ISBLK(mode)) return SourceKind::BlockDevice;
  return SourceKind::File;
}

// The data ranges of an open file; one range over the whole file where the
// system cannot tell holes apart.
std::vector<SourceExtent> data_extents(int fd, std::uint64_t size) {
  std::vector<SourceExtent> extents;
  off_t at = 0;
  const off_t end = static_cast<off_t>(size);
  while (at < end) {
    const off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole remains
      return {{0, size}};
    }
    if (data >= end) break;
    off_t hole = lseek(fd, data, SEEK_HOLE);
    if (hole < 0 || hole > end) hole = end;
    extents.push_back({static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole - data)});
    at = hole;
  }
  return extents;
}

struct Scanner {
  const SourceScanOptions& options;
  SourceTree& tree;
  std::string& message;
  std::map<std::pair<dev_t, ino_t>, std::size_t> first_link;

  std::int64_t clamped(std::int64_t t) const {
    return options.latest_time && t > *options.latest_time ? *options.latest_time : t;
  }

  void fill_attributes(SourceEntry& entry, const struct stat& st, std::int64_t btime) const {
    entry.kind = kind_of(st.st_mode);
    entry.mode = st.st_mode & 07777;
    entry.uid = options.uid.value_or(st.st_uid);
    entry.gid = options.gid.value_or(st.st_gid);
    // Reading the tree changes its access times: a reproducible copy takes the modification time instead.
    entry.atime = options.latest_time ? clamped(st.st_mtime) : st.st_atime;
    entry.mtime = clamped(st.st_mtime);
    entry.ctime = clamped(st.st_ctime);
    entry.btime = clamped(btime != 0 ? btime : st.st_mtime);
    entry.rdev_major = major(st.st_rdev);
    entry.rdev_minor = minor(st.st_rdev);
    if (entry.kind == SourceKind::File || entry.kind == SourceKind::Symlink) {
      entry.size = static_cast<std::uint64_t>(st.st_size);
    }
  }

  static std::int64_t birth_time(const std::string& path) {
    struct statx sx {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
      return sx.stx_btime.tv_sec;
    }
    return 0;
  }

  bool read_file(SourceEntry& entry) {
    const int fd = open(entry.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      message = failed(entry.path, errno);
      return false;
    }
    entry.extents = data_extents(fd, entry.size);
    close(fd);
    return true;
  }

  bool read_link(SourceEntry& entry) {
    std::string target(entry.size + 1, '\0');
    const ssize_t n = readlink(entry.path.c_str(), target.data(), target.size());
    if (n < 0) {
      message = failed(entry.path, errno);
      return false;
    }
    target.resize(static_cast<std::size_t>(n));
    entry.link_target = target;
    entry.size = target.size();
    return true;
  }

  // Adds the entry at `path`; for a folder, everything below it as well.
  // The folder itself (`follow`) is taken through a link that names it.
  bool add(const std::string& path, const std::string& name, std::size_t* index, bool follow = false) {
    struct stat st {};
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
      message = failed(path, errno);
      return false;
    }
    *index = tree.entries.size();
    tree.entries.emplace_back();
    SourceEntry entry;
    entry.name = name;
    entry.path = path;
    entry.link_first = *index;
    fill_attributes(entry, st, birth_time(path));
    if (entry.kind == SourceKind::File && st.st_nlink > 1) {
      const auto [it, fresh] = first_link.emplace(std::make_pair(st.st_dev, st.st_ino), *index);
      if (!fresh) {
        entry.link_first = it->second;
        ++tree.entries[it->second].links;
      }
    }
    bool ok = true;
    if (entry.kind == SourceKind::File && entry.link_first == *index) ok = read_file(entry);
    if (entry.kind == SourceKind::Symlink) ok = read_link(entry);
    if (ok && entry.kind == SourceKind::Directory) ok = read_folder(entry);
    tree.entries[*index] = std::move(entry);
    return ok;
  }

  bool read_folder(SourceEntry& folder) {
    DIR* dir = opendir(folder.path.c_str());
    if (dir == nullptr) {
      message = failed(folder.path, errno);
      return false;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* d = readdir(dir)) {
      if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names.emplace_back(d->d_name);
    }
    const int error = errno;
    closedir(dir);
    if (error != 0) {
      message = failed(folder.path, error);
      return false;
    }
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.path.back() == '/' ? folder.path : folder.path + "/";
    for (const std::string& name : names) {
      std::size_t child = 0;
      if (!add(prefix + name, name, &child)) return false;
      folder.children.push_back(child);
    }
    return true;
  }
};

}  // namespace

bool scan_source_tree(const std::string& root, const SourceScanOptions& options, SourceTree* tree,
                      std::string* message) {
  *tree = SourceTree{};
  tree->root = root;
  struct stat st {};
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *message = printable(root) + ": no such folder";
    return false;
  }
  Scanner scanner{options, *tree, *message, {}};
  std::size_t index = 0;
  if (!scanner.add(root, "", &index, true)) return false;
  return true;
}

SourceFile::~SourceFile() {
  if (fd_ >= 0) close(fd_);
}

bool SourceFile::open(const std::string& path, std::string* message) {
  if (fd_ >= 0) close(fd_);
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) *message = failed(path, errno);
  return fd_ >= 0;
}

bool SourceFile::read_at(std::uint64_t offset, void* buffer, std::size_t length, std::string* message) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd_, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *message = n < 0 ? failed(path_, errno) : printable(path_) + ": the file became shorter while it was copied";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kelvorn
