// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and looking at a source entry on the bounded thread of the reads
// (Windows): shared by the source files and the opener.
#pragma once

#include <string>

#include "content/source_reads.h"
#include "content/win32/source_handles.h"

namespace kelvorn::win32 {

// What one look at an entry found: its handle (when opened here) and its facts.
struct Looked {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  bool looked = false;
  HandleFacts facts;
};

// Opens `path` (the long form; a reparse point itself unless `follow`) and
// takes its facts, or with `open` given only takes the facts of that handle,
// on the reads' thread, so that a file system that stops answering is given
// up on in time. False with *message naming `shown`.
bool look_up(SourceReads& reads, const std::wstring& path, bool follow, HANDLE open, const std::string& shown,
             Looked* looked, std::string* message);

}  // namespace kelvorn::win32
