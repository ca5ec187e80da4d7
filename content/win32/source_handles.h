// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows folder scan and the copy share: paths in the system's
// long form, handles opened without following a reparse point, and what a
// handle says of its file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "content/source_tree.h"

namespace kelvorn::win32 {

// `path` (UTF-8, slashes or backslashes, relative or absolute) as the
// system's long form: "\\?\C:\..." or "\\?\UNC\server\share\...", which
// has no 260-character limit.
std::wstring long_path(const std::string& path);

// The long form of a scanned folder's own path: no separator at the end,
// but for a drive's own folder ("\\?\C:\").
std::wstring root_path(const std::string& root);

// `name` in `folder` (both in the long form).
std::wstring joined(const std::wstring& folder, const std::wstring& name);

// A handle that closes itself.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(FileHandle&& other) noexcept : handle_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { reset(); }

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE release();
  void reset();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Opens a file or folder for reading, sharing it with every other user of
// it; a reparse point (link, junction) itself, not what it names, unless
// `follow`. A data reparse point (not a link) is opened through.
FileHandle open_source(const std::wstring& path, bool follow);

// Whether a reparse point of this tag is a link to be left out: one that
// names another place (a symbolic link, a junction, a mount point: the
// name-surrogate tags), or one whose tag the system does not give. The others
// (files kept in the cloud, deduplicated or compressed by the system) hold
// their own data and are read through.
bool link_tag(DWORD tag);

// What the system says of an open file or folder.
struct HandleFacts {
  std::uint64_t volume = 0;   // the volume's serial number
  std::uint64_t file_id = 0;  // the file's index on it
  DWORD attributes = 0;
  DWORD reparse_tag = 0;  // of a reparse point
  std::uint64_t size = 0;
  std::uint32_t links = 1;
  std::int64_t creation_ns = 0;  // since 1970-01-01 00:00 UTC
  std::int64_t access_ns = 0;
  std::int64_t write_ns = 0;
  std::int64_t change_ns = 0;  // the write time where the system keeps none

  bool folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool reparse_point() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
  bool link() const { return reparse_point() && link_tag(reparse_tag); }
};

bool handle_facts(HANDLE handle, HandleFacts* facts);

// What the scan records of an entry and the copy holds it to: the volume's
// serial number, the file id, folder or file, size, write and change times.
SourceStamp source_stamp(const HandleFacts& facts);

// Whole seconds of a time in nanoseconds, rounded down.
std::int64_t whole_seconds(std::int64_t ns);

// "PATH: the system's reason" for the error, the path made printable.
std::string failed(const std::string& path, DWORD error);

}  // namespace kelvorn::win32
