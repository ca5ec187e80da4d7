// SPDX-License-Identifier: GPL-3.0-or-later
// A folder whose contents become a partition's root directory, read once into
// memory before anything is written: every entry with its name, kind, size,
// mode, owner, times, hard-link group and, for regular files, the ranges that
// hold data (holes of sparse files are left out). The file writers work from
// this model alone; only the file bytes are read again while writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvorn {

enum class SourceKind { Directory, File, Symlink, Fifo, Socket, CharDevice, BlockDevice };

// A byte range of a file that holds data.
struct SourceExtent {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct SourceEntry {
  std::string name;  // the name in its directory, as the system gives it (UTF-8 expected)
  std::string path;  // the full path it was read from
  SourceKind kind = SourceKind::File;
  std::uint64_t size = 0;  // bytes of a file, of a symbolic link's target text
  std::uint32_t mode = 0;  // permission bits with set-id and sticky bits (07777)
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::int64_t atime = 0;  // seconds since 1970-01-01 00:00 UTC
  std::int64_t mtime = 0;
  std::int64_t ctime = 0;
  std::int64_t btime = 0;  // creation; the modification time where the system does not know it
  std::uint32_t rdev_major = 0;
  std::uint32_t rdev_minor = 0;
  std::string link_target;            // symbolic links
  std::vector<SourceExtent> extents;  // regular files: the data ranges in order
  // Hard links: the index of the first entry of the tree for the same file
  // (itself for the first one); links counts the tree's names for it.
  std::size_t link_first = 0;
  std::uint32_t links = 1;
  std::vector<std::size_t> children;  // directories: entry indices, in byte order of their names
};

// Entry 0 is the folder itself (its name is empty).
struct SourceTree {
  std::vector<SourceEntry> entries;
  std::string root;
  // Links the tree holds no entry for: on Windows every reparse point (a
  // symbolic link, a junction) is left out, neither followed nor copied.
  std::size_t skipped_links = 0;

  const SourceEntry& root_entry() const { return entries.front(); }
};

struct SourceScanOptions {
  // SOURCE_DATE_EPOCH: no time of the tree is later than this, and access
  // times (which reading the tree changes) are the modification times.
  std::optional<std::int64_t> latest_time;
  // Every entry gets this owner and group instead of its own.
  std::optional<std::uint32_t> uid;
  std::optional<std::uint32_t> gid;
};

// Reads the folder `root` and everything below it (symbolic links are not
// followed). False with *message saying which path and why when the folder
// does not exist or is not a folder, or when a folder or file cannot be read.
bool scan_source_tree(const std::string& root, const SourceScanOptions& options, SourceTree* tree,
                      std::string* message);

// A file of the tree, opened again while its bytes are copied.
class SourceFile {
 public:
  SourceFile() = default;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile();

  // False with *message naming the path and the reason.
  bool open(const std::string& path, std::string* message);
  // Exactly `length` bytes at `offset`; a file that has become shorter fails.
  bool read_at(std::uint64_t offset, void* buffer, std::size_t length, std::string* message);
  // The open file's descriptor for the system's own transfers (on Windows the
  // value of its handle, which fits: handles are 32-bit); -1 when none is open.
  int descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace kelvorn
