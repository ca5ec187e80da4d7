// SPDX-License-Identifier: GPL-3.0-or-later
// A source entry's stamp from what stat says of it (POSIX systems).
#pragma once

#include <sys/stat.h>

#include "content/source_tree.h"

namespace kelvorn {

// Regular files are not tested for: a mode that matches none of the special kinds counts as File.
inline SourceKind source_kind(mode_t mode) {
  if (S_ISDIR(mode)) return SourceKind::Directory;
  if (S_ISLNK(mode)) return SourceKind::Symlink;
  if (S_ISFIFO(mode)) return SourceKind::Fifo;
  if (S_ISSOCK(mode)) return SourceKind::Socket;
  if (S_ISCHR(mode)) return SourceKind::CharDevice;
  if (S_ISBLK(mode)) return SourceKind::BlockDevice;
  return SourceKind::File;
}

// The seconds are widened before the multiplication, so a 32-bit time_t cannot overflow: 1 s and 5
// ns give 1000000005.
inline std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + static_cast<std::int64_t>(t.tv_nsec);
}

// The scan and the later looks both build their stamps here, so source_unchanged can compare them
// field by field.
inline SourceStamp source_stamp(const struct stat& st) {
  SourceStamp stamp;
  stamp.volume = static_cast<std::uint64_t>(st.st_dev);
  stamp.file_id = static_cast<std::uint64_t>(st.st_ino);
  stamp.kind = source_kind(st.st_mode);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.mtime_ns = nanoseconds(st.st_mtim);
  stamp.ctime_ns = nanoseconds(st.st_ctim);
  return stamp;
}

}  // namespace kelvorn
