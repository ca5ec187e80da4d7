// SPDX-License-Identifier: GPL-3.0-or-later
// A folder whose contents become a partition's root directory, read once into
// memory before anything is written: every entry with its name, kind, size,
// mode, owner, times, hard-link group and, for regular files, the ranges that
// hold data (holes of sparse files are left out). The file writers work from
// this model alone; only the file bytes are read again while writing, from
// files opened again through their folders and checked against what the scan
// saw (content/source_file.h).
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

// What identifies an entry and its last change, as the system gave them to
// the scan: the device (a volume's serial number on Windows) and inode (file
// id), its kind, size and modification and change times to the nanosecond.
// Opening the entry again must find the same (source_unchanged).
struct SourceStamp {
  std::uint64_t volume = 0;
  std::uint64_t file_id = 0;
  SourceKind kind = SourceKind::File;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
};

// What of a stamp must be the same: the same entry (device, inode, kind), or
// all of it. Files and links are held to all of it when opened again and after
// a file's bytes are read (a change time that moved says the bytes may have,
// even where the modification time was set back). A folder is held to its
// identity alone: its own times change with every name added, removed or
// renamed in it, and the entries copied from it are checked on their own.
enum class StampCheck { Identity, All };

bool source_unchanged(const SourceStamp& scanned, const SourceStamp& now, StampCheck check);

// "PATH: changed while it was copied": an entry that is no longer what the scan saw.
std::string changed_while_copied(const std::string& path);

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
  std::size_t parent = 0;             // the entry of its folder (the folder itself: 0)
  SourceStamp stamp;                  // as the scan saw it (times not clamped)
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
// followed; every folder and file is opened through its folder's descriptor
// without following a link, and one that turns out other than it was listed
// is "changed while it was copied"). False with *message saying which path and why when the folder
// does not exist or is not a folder, or when a folder or file cannot be read.
bool scan_source_tree(const std::string& root, const SourceScanOptions& options, SourceTree* tree,
                      std::string* message);

}  // namespace kelvorn
