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
#include "content/source_look_up.h"
#include "content/source_stamp_posix.h"

namespace kelvorn {
namespace {

// The data ranges of an open file; one range over the whole file where the
// system cannot tell holes apart.
std::vector<SourceExtent> data_extents(int fd, std::uint64_t size) {
  // Alternates between the next data and the next hole. A file of 12288 bytes with a hole from
  // 4096 to 8192 gives {0, 4096} and {8192, 4096}; a file that is all hole gives no range.
  std::vector<SourceExtent> extents;
  off_t at = 0;
  const off_t end = static_cast<off_t>(size);
  while (at < end) {
    const off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole remains
      // Any other error drops the ranges found so far and takes the file whole, which loses the
      // holes but no data.
      return {{0, size}};
    }
    // Data at or past `end` belongs to a file that has grown since its size was taken; the ranges
    // stay within that size.
    if (data >= end) break;
    off_t hole = lseek(fd, data, SEEK_HOLE);
    if (hole < 0 || hole > end) hole = end;
    extents.push_back({static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole - data)});
    at = hole;
  }
  return extents;
}

// Walks the tree depth first: add() appends an entry and calls read_folder() for a folder, which
// calls add() for each name. The references are to the caller's objects, which must outlive the
// scan. The map is keyed by device and inode together, as inode numbers are unique only within one
// device.
struct Scanner {
  const SourceScanOptions& options;
  SourceTree& tree;
  std::string& message;
  std::map<std::pair<dev_t, ino_t>, std::size_t> first_link;

  // With a latest time of 1000, 1500 becomes 1000 and 900 stays; without one, times pass
  // unchanged.
  std::int64_t clamped(std::int64_t t) const {
    return options.latest_time && t > *options.latest_time ? *options.latest_time : t;
  }

  void fill_attributes(SourceEntry& entry, const struct stat& st, std::int64_t btime) const {
    entry.kind = source_kind(st.st_mode);
    entry.stamp = source_stamp(st);
    entry.mode = st.st_mode & 07777;
    entry.uid = options.uid.value_or(st.st_uid);
    entry.gid = options.gid.value_or(st.st_gid);
    // Reading the tree changes its access times: a reproducible copy takes the modification time instead.
    entry.atime = options.latest_time ? clamped(st.st_mtime) : st.st_atime;
    entry.mtime = clamped(st.st_mtime);
    entry.ctime = clamped(st.st_ctime);
    // A birth time of 0 means it is not known.
    entry.btime = clamped(btime != 0 ? btime : st.st_mtime);
    entry.rdev_major = major(st.st_rdev);
    entry.rdev_minor = minor(st.st_rdev);
    // Other kinds keep size 0, whatever the system reports for them.
    if (entry.kind == SourceKind::File || entry.kind == SourceKind::Symlink) {
      entry.size = static_cast<std::uint64_t>(st.st_size);
    }
  }

  static std::int64_t birth_time(int folder, const char* name) {
    struct statx sx {};
    // An empty name asks about the descriptor itself, which needs AT_EMPTY_PATH. The mask is
    // checked too, because statx can succeed without supplying a birth time.
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW | (*name == '\0' ? AT_EMPTY_PATH : 0), STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME)) {
      return sx.stx_btime.tv_sec;
    }
    return 0;
  }

  bool fail(const std::string& path, int error) {
    message = open_failure(path, error);
    return false;
  }

  bool read_link(int folder, SourceEntry& entry) {
    // readlinkat cuts a long target without an error. The spare byte shows it: for a size of 5, a
    // target that has grown returns 6 and fails the comparison below.
    std::string target(entry.size + 1, '\0');
    const ssize_t n = readlinkat(folder, entry.name.c_str(), target.data(), target.size());
    if (n < 0) return fail(entry.path, errno);
    if (static_cast<std::size_t>(n) != entry.size) {
      message = changed_while_copied(entry.path);
      return false;
    }
    target.resize(static_cast<std::size_t>(n));
    entry.link_target = target;
    return true;
  }

  // Adds the entry `name` of the open folder `folder` (the folder itself:
  // `root_fd`, already open); for a folder, everything below it as well.
  // Folders and files are opened without following a link or waiting on a
  // special file, and must be what the folder listed.
  bool add(int folder, const std::string& path, const std::string& name, std::size_t parent, std::size_t* index,
           int root_fd = -1) {
    struct stat listed {};
    if (root_fd < 0 && fstatat(folder, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0) return fail(path, errno);
    int fd = root_fd;
    // Only folders and regular files are opened; links, FIFOs, sockets and devices are described
    // by the stat alone.
    if (root_fd < 0 && (S_ISDIR(listed.st_mode) || S_ISREG(listed.st_mode))) {
      fd = openat(folder, name.c_str(), kSourceOpen | (S_ISDIR(listed.st_mode) ? O_DIRECTORY : 0));
      if (fd < 0) return fail(path, errno);
    }
    struct stat st = listed;
    const bool opened = fd >= 0 && fstat(fd, &st) == 0;
    // The name could be given to something else between the stat and the open, so device, inode
    // and file type must agree. The root came already open and has no listing to compare with.
    const bool same = root_fd >= 0 || fd < 0 ||
                      (opened && st.st_dev == listed.st_dev && st.st_ino == listed.st_ino &&
                       (st.st_mode & S_IFMT) == (listed.st_mode & S_IFMT));
    if (!same) {
      if (fd >= 0 && fd != root_fd) close(fd);
      message = changed_while_copied(path);
      return false;
    }
    *index = tree.entries.size();
    // The slot is taken before any child is added, so a folder's index comes before those below
    // it. The entry is built in a local, because adding children can reallocate the vector and
    // would leave a reference into it dangling.
    tree.entries.emplace_back();
    SourceEntry entry;
    entry.name = name;
    entry.path = path;
    entry.parent = parent;
    entry.link_first = *index;
    fill_attributes(entry, st, fd >= 0 ? birth_time(fd, "") : birth_time(folder, name.c_str()));
    if (entry.kind == SourceKind::File && st.st_nlink > 1) {
      // The first name met for a file owns the group: if entries 3 and 7 are the same file, entry
      // 7 gets link_first 3 and entry 3 then counts 2 links. Entry 3 is already stored by then, so
      // the count is not overwritten.
      const auto [it, fresh] = first_link.emplace(std::make_pair(st.st_dev, st.st_ino), *index);
      if (!fresh) {
        entry.link_first = it->second;
        ++tree.entries[it->second].links;
      }
    }
    bool ok = true;
    // Further names of the same file leave their extents empty; the ranges are found through
    // link_first.
    if (entry.kind == SourceKind::File && entry.link_first == *index) entry.extents = data_extents(fd, entry.size);
    if (entry.kind == SourceKind::Symlink) ok = read_link(folder, entry);
    if (entry.kind == SourceKind::Directory) ok = read_folder(fd, entry, *index);
    // A folder's descriptor has already been closed by read_folder().
    if (fd >= 0 && entry.kind != SourceKind::Directory) close(fd);
    tree.entries[*index] = std::move(entry);
    return ok;
  }

  // Reads the open folder `fd` (and closes it).
  bool read_folder(int fd, SourceEntry& folder, std::size_t index) {
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
      close(fd);
      return fail(folder.path, errno);
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent* d = readdir(dir)) {
      if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names.emplace_back(d->d_name);
    }
    const int error = errno;
    if (error != 0) {
      closedir(dir);
      return fail(folder.path, error);
    }
    // The system lists names in no fixed order; sorting makes the entry indices the same for the
    // same contents.
    std::sort(names.begin(), names.end());
    // Keeps a root such as "/" from giving "//name".
    const std::string prefix = folder.path.back() == '/' ? folder.path : folder.path + "/";
    bool ok = true;
    for (const std::string& name : names) {
      std::size_t child = 0;
      if (!add(dirfd(dir), prefix + name, name, index, &child)) {
        ok = false;
        break;
      }
      folder.children.push_back(child);
    }
    // Closes `fd` too, which the stream took over; it had to stay open until here because the
    // children are opened through it.
    closedir(dir);
    return ok;
  }
};

}  // namespace

bool scan_source_tree(const std::string& root, const SourceScanOptions& options, SourceTree* tree,
                      std::string* message) {
  *tree = SourceTree{};
  tree->root = root;
  // The folder itself is taken through a link that names it.
  const int fd = open(root.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NONBLOCK);
  if (fd < 0) {
    *message = printable(root) + ": no such folder";
    return false;
  }
  // The root gets an empty name and parent 0, which is its own index. On failure the tree may be
  // left partly filled.
  Scanner scanner{options, *tree, *message, {}};
  std::size_t index = 0;
  return scanner.add(AT_FDCWD, root, "", 0, &index, fd);
}

}  // namespace kelvorn
