// SPDX-License-Identifier: GPL-3.0-or-later
// Looking at and opening a source entry through its folder's descriptor, on
// the bounded thread of the reads (POSIX systems): shared by the source
// files and the opener.
#pragma once

#include <fcntl.h>

#include <string>

#include "content/source_reads.h"
#include "content/source_tree.h"

namespace kelvorn {

// The open flags of every source entry: no link followed, no wait on a FIFO
// or device put in a file's place.
constexpr int kSourceOpen = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// "PATH: REASON" with the system's text for `error`.
std::string source_failure(const std::string& path, int error);

// An open that failed: "changed while it was copied" when something else now
// has the name (a link, a file where a folder was, a socket), else the reason.
std::string open_failure(const std::string& path, int error);

// What one look at an entry found: its descriptor (when opened) and its stamp.
struct Looked {
  int fd = -1;
  int error = 0;
  bool stamped = false;
  SourceStamp stamp;
};

constexpr int kStatOnly = -1;

// Opens `name` of the open folder `folder` with `flags` (kStatOnly: only
// looks at it; an empty name: the open `folder` itself) and takes its stamp,
// on the reads' thread so that a file system that stops answering is given
// up on in time. False with *message naming `path`.
bool look_up(SourceReads& reads, int folder, const std::string& name, int flags, const std::string& path,
             Looked* looked, std::string* message);

}  // namespace kelvorn
