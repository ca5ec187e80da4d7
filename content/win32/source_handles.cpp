// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/win32/source_handles.h"

#include <algorithm>
#include <vector>

#include "base/printable.h"
#include "base/win32/wide_text.h"

namespace kelvorn::win32 {

namespace {

// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;

// Times before 1970 come out negative. 10000000 ticks past the epoch give 1000000000 ns, one
// second.
std::int64_t unix_ns(std::int64_t ticks) { return (ticks - kUnixEpochTicks) * 100; }

std::int64_t unix_ns(const FILETIME& time) {
  // The high half is widened before the shift, which would otherwise exceed its 32 bits.
  return unix_ns(static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime));
}

// Whether `path` is a drive's or a share's whole path with nothing for the
// system to resolve ("." or ".." or an empty part): it is taken as it is, so
// that a name the system would trim (a trailing dot or space) stays whole.
bool plain_absolute(const std::wstring& path) {
  std::size_t at = 0;
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') {
    at = 3;
  } else if (path.rfind(L"\\\\", 0) == 0 && path.rfind(L"\\\\.\\", 0) != 0) {
    at = 2;
  } else {
    return false;
  }
  while (at < path.size()) {
    // With no further separator, find gives npos and min turns it into the end of the path, so the
    // last part is checked too. A single trailing backslash ends the loop without an empty part.
    const std::size_t end = std::min(path.find(L'\\', at), path.size());
    const std::wstring part = path.substr(at, end - at);
    if (part == L"." || part == L".." || (part.empty() && end < path.size())) return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

std::wstring long_path(const std::string& path) {
  std::wstring wide = widen(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // The first call returns the size needed, including the terminating null; the second returns the
  // length without it. If either fails, the path goes on as it was given.
  const DWORD size = plain_absolute(wide) ? 0 : GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size > 0) {
    std::vector<wchar_t> full(size + 1);
    const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length > 0 && length < full.size()) wide.assign(full.data(), length);
  }
  if (wide.rfind(L"\\\\.\\", 0) == 0) return wide;  // a device: left as it is
  // The two leading backslashes are replaced: \\server\share\a becomes \\?\UNC\server\share\a,
  // while C:\a becomes \\?\C:\a below.
  if (wide.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + wide.substr(2);
  return L"\\\\?\\" + wide;
}

std::wstring root_path(const std::string& root) {
  std::wstring path = long_path(root);
  while (path.size() > 7 && path.back() == L'\\' && path[path.size() - 2] != L':') path.pop_back();
  return path;
}

// `folder` must not be empty, since its last character is read; a drive's root already ends in the
// separator.
std::wstring joined(const std::wstring& folder, const std::wstring& name) {
  return folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this check a self-assignment would close the handle it is meant to keep.
  if (this != &other) {
    reset();
    handle_ = other.release();
  }
  return *this;
}

// The caller must close the handle from here on; this object's destructor or reset() no longer
// will.
HANDLE FileHandle::release() {
  HANDLE handle = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  return handle;
}

void FileHandle::reset() {
  if (valid()) CloseHandle(handle_);
  // Marked invalid, so that a second reset does not close the same handle value again.
  handle_ = INVALID_HANDLE_VALUE;
}

// Name surrogates are tags that stand for another name, as those of symbolic links and junctions
// do. A tag of 0 is taken for a link as well, so that it is not followed.
bool link_tag(DWORD tag) { return tag == 0 || IsReparseTagNameSurrogate(tag); }

FileHandle open_source(const std::wstring& path, bool follow) {
  // Folders open only with backup semantics; the flag asks for no privilege.
  const auto open = [&path](bool through) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (through ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return FileHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, flags, nullptr));
  };
  FileHandle handle = open(follow);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  // A reparse point that is no link holds the entry's own content, so it is opened again the
  // ordinary way to let the system supply that content. The assignment closes the first handle.
  if (!follow && handle.valid() &&
      GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !link_tag(tag.ReparseTag)) {
    handle = open(true);
  }
  return handle;
}

bool handle_facts(HANDLE handle, HandleFacts* facts) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  facts->volume = info.dwVolumeSerialNumber;
  facts->file_id = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts->attributes = info.dwFileAttributes;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (facts->reparse_point() && GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
    facts->reparse_tag = tag.ReparseTag;
  }
  // A folder's size is set to 0 whatever the system reports.
  facts->size = facts->folder() ? 0 : (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts->links = info.nNumberOfLinks;
  facts->creation_ns = unix_ns(info.ftCreationTime);
  facts->access_ns = unix_ns(info.ftLastAccessTime);
  facts->write_ns = unix_ns(info.ftLastWriteTime);
  // The write time stands in for the change time when the query below fails or the file system
  // reports 0.
  facts->change_ns = facts->write_ns;
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) && basic.ChangeTime.QuadPart != 0) {
    facts->change_ns = unix_ns(basic.ChangeTime.QuadPart);
  }
  return true;
}

SourceStamp source_stamp(const HandleFacts& facts) {
  SourceStamp stamp;
  stamp.volume = facts.volume;
  stamp.file_id = facts.file_id;
  // Reparse points are not told apart here; callers look at the facts for that.
  stamp.kind = facts.folder() ? SourceKind::Directory : SourceKind::File;
  stamp.size = facts.size;
  stamp.mtime_ns = facts.write_ns;
  stamp.ctime_ns = facts.change_ns;
  return stamp;
}

std::int64_t whole_seconds(std::int64_t ns) {
  // Rounds down on both sides of 1970, where plain division would round negative times up:
  // 1500000000 gives 1, -1500000000 gives -2 and -1000000000 gives exactly -1.
  return ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
}

std::string failed(const std::string& path, DWORD error) { return printable(path) + ": " + error_text(error); }

}  // namespace kelvorn::win32
