// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows folder scan under Wine: names in UTF-8 from the system's
// UTF-16, their byte order, sizes, times, the read-only attribute as a mode,
// folders deeper than the 260-character paths, SOURCE_DATE_EPOCH and the
// owner of the options, reparse points left out and counted, the long forms
// of paths, and the refusals that name their path. Files are opened again and read as the copy does.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/win32/wide_text.h"
#include "content/source_file.h"
#include "content/source_tree.h"
#include "content/win32/source_handles.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

constexpr std::int64_t kWritten = 1600000000;  // 2020-09-13 12:26:40 UTC

// 100-nanosecond steps since 1601 of a time in seconds since 1970.
FILETIME file_time(std::int64_t seconds) {
  const auto ticks = static_cast<std::uint64_t>(seconds * 10000000 + 116444736000000000);
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// A tree built through the long paths, so that it may be deeper than 260
// characters; removed again bottom-up on destruction.
class Tree {
 public:
  Tree() : root_(temp_.path()) {}
  ~Tree() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      SetFileAttributesW(it->c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileW(it->c_str())) RemoveDirectoryW(it->c_str());
    }
  }
  const std::string& root() const { return root_; }
  std::string at(const std::string& relative) const { return root_ + "\\" + relative; }

  void folder(const std::string& relative) {
    const std::wstring path = win32::long_path(at(relative));
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << relative << ": " << GetLastError();
    made_.push_back(path);
  }
  void file(const std::string& relative, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    const std::wstring path = win32::long_path(at(relative));
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << relative << ": " << GetLastError();
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    const FILETIME when = file_time(kWritten);
    SetFileTime(handle, &when, &when, &when);
    CloseHandle(handle);
    made_.push_back(path);
    if (attributes != FILE_ATTRIBUTE_NORMAL) SetFileAttributesW(path.c_str(), attributes);
  }
  // A symbolic link to `target` (relative to the link's folder); false where the system makes none.
  bool link(const std::string& relative, const std::string& target, bool folder) {
    const std::wstring path = win32::long_path(at(relative));
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2;  // unprivileged create
    // Wine 8 says it made one and makes nothing.
    if (!CreateSymbolicLinkW(path.c_str(), widen(target).c_str(), flags)) return false;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    made_.push_back(path);
    return true;
  }

 private:
  test::TempDir temp_{"scan"};
  std::string root_;
  std::vector<std::wstring> made_;
};

const SourceEntry* find(const SourceTree& tree, const std::string& path) {
  for (const SourceEntry& entry : tree.entries) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

std::vector<std::string> child_names(const SourceTree& tree, std::size_t folder) {
  std::vector<std::string> names;
  for (std::size_t child : tree.entries[folder].children) names.push_back(tree.entries[child].name);
  return names;
}

TEST(SourceScanWin32, LongFormsOfPaths) {
  const std::pair<std::string, std::wstring> cases[] = {
      {"C:/data/boot", L"\\\\?\\C:\\data\\boot"},
      {"C:\\data\\.\\boot\\..\\boot", L"\\\\?\\C:\\data\\boot"},
      {"\\\\server\\share\\files", L"\\\\?\\UNC\\server\\share\\files"},
      {"\\\\?\\C:\\kept as it is\\..", L"\\\\?\\C:\\kept as it is\\.."},
      {"C:\\Grüße 名前", L"\\\\?\\C:\\Grüße 名前"},
      {"C:\\data\\ends with a dot.", L"\\\\?\\C:\\data\\ends with a dot."},  // not trimmed
      {"C:\\data\\\\twice\\", L"\\\\?\\C:\\data\\twice\\"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(win32::long_path(path), expected) << path;
  const std::wstring relative = win32::long_path("files\\boot");
  EXPECT_EQ(relative.rfind(L"\\\\?\\", 0), 0u);
  EXPECT_EQ(relative.substr(relative.size() - 11), L"\\files\\boot");
}

TEST(SourceScanWin32, NamesSizesTimesModesAndDeepFolders) {
  Tree tree;
  tree.folder("b folder");
  tree.file("b folder\\inside.txt", "inside");
  tree.file("a.txt", "hello");
  tree.file("empty", "");
  tree.file("read-only", "kept", FILE_ATTRIBUTE_READONLY);
  tree.file("Grüße 名前 😀.txt", "non-ASCII");
  tree.file("dot.", "a name the system would trim");
  const std::string long_name = std::string(200, 'n') + ".txt";
  tree.file(long_name, "long");
  std::string deep;
  for (int level = 0; level < 40; ++level) {
    deep += (deep.empty() ? "" : "\\") + std::string("deep-folder-") + std::to_string(level);
    tree.folder(deep);
  }
  tree.file(deep + "\\bottom.txt", "at the bottom");
  ASSERT_GT(tree.at(deep).size(), 520u);
  if (HasFatalFailure()) return;

  SourceTree scanned;
  std::string message;
  ASSERT_TRUE(scan_source_tree(tree.root(), {}, &scanned, &message)) << message;
  // Byte order of the UTF-8 names: "G" < "a" < "b" < "de" < "do" < "e" < "n" < "r".
  EXPECT_EQ(child_names(scanned, 0), (std::vector<std::string>{"Grüße 名前 😀.txt", "a.txt", "b folder", "deep-folder-0",
                                                               "dot.", "empty", long_name, "read-only"}));
  EXPECT_EQ(scanned.root_entry().kind, SourceKind::Directory);
  EXPECT_EQ(scanned.root_entry().mode, 0755u);
  EXPECT_EQ(scanned.skipped_links, 0u);

  struct Expected {
    std::string relative;
    std::uint64_t size;
    std::uint32_t mode;
  };
  for (const Expected& e : std::vector<Expected>{{"a.txt", 5, 0644}, {"empty", 0, 0644}, {"read-only", 4, 0444},
                                                 {"Grüße 名前 😀.txt", 9, 0644}, {long_name, 4, 0644},
                                                 {deep + "\\bottom.txt", 13, 0644}}) {
    const SourceEntry* entry = find(scanned, tree.at(e.relative));
    ASSERT_TRUE(entry) << e.relative;
    EXPECT_EQ(entry->kind, SourceKind::File) << e.relative;
    EXPECT_EQ(entry->size, e.size) << e.relative;
    EXPECT_EQ(entry->mode, e.mode) << e.relative;
    EXPECT_EQ(entry->uid, 0u);
    EXPECT_EQ(entry->gid, 0u);
    EXPECT_EQ(entry->mtime, kWritten) << e.relative;
    EXPECT_EQ(entry->btime, kWritten) << e.relative;
    EXPECT_EQ(entry->extents.size(), e.size ? 1u : 0u) << e.relative;
  }
  const SourceEntry* folder = find(scanned, tree.at("b folder"));
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->mode, 0755u);
  EXPECT_EQ(child_names(scanned, static_cast<std::size_t>(folder - scanned.entries.data())),
            std::vector<std::string>{"inside.txt"});

  // The file at the bottom, opened again and read as the copy reads it.
  SourceFile bottom;
  ASSERT_TRUE(bottom.open(tree.at(deep + "\\bottom.txt"), &message)) << message;
  char bytes[13] = {};
  ASSERT_TRUE(bottom.read_at(0, bytes, sizeof bytes, &message)) << message;
  EXPECT_EQ(std::string(bytes, sizeof bytes), "at the bottom");
  EXPECT_FALSE(bottom.read_at(10, bytes, 4, &message));
  EXPECT_EQ(message, tree.at(deep + "\\bottom.txt") + ": the file became shorter while it was copied");
  SourceFile dot;
  ASSERT_TRUE(dot.open(tree.at("dot."), &message)) << message;
  ASSERT_TRUE(dot.read_at(0, bytes, 6, &message)) << message;
  EXPECT_EQ(std::string(bytes, 6), "a name");
}

// The copy opens the scanned entries again through their folders' long
// paths, held to the stamps the scan recorded: a file written, replaced or
// made a folder after the scan is not copied, and one rewritten while it is
// read fails after the last read.
TEST(SourceScanWin32, OpenerHoldsEntriesToTheScan) {
  Tree tree;
  tree.folder("sub");
  tree.file("sub\\kept", "kept bytes");
  tree.file("sub\\written", "before");
  tree.file("read while written", "first");
  SourceTree scanned;
  std::string message;
  ASSERT_TRUE(scan_source_tree(tree.root(), {}, &scanned, &message)) << message;
  const SourceEntry* kept = find(scanned, tree.at("sub\\kept"));
  const SourceEntry* written = find(scanned, tree.at("sub\\written"));
  const SourceEntry* read = find(scanned, tree.at("read while written"));
  ASSERT_TRUE(kept && written && read);
  EXPECT_EQ(kept->stamp.size, 10u);
  EXPECT_NE(kept->stamp.file_id, written->stamp.file_id);
  EXPECT_EQ(scanned.entries[kept->parent].path, tree.at("sub"));
  EXPECT_EQ(scanned.entries[kept->parent].parent, 0u);

  SourceOpener opener(scanned);
  ASSERT_TRUE(opener.check_tree(&message)) << message;
  SourceFile file;
  ASSERT_TRUE(opener.open(static_cast<std::size_t>(kept - scanned.entries.data()), &file, &message)) << message;
  char bytes[10] = {};
  ASSERT_TRUE(file.read_at(0, bytes, sizeof bytes, &message)) << message;
  EXPECT_EQ(std::string(bytes, sizeof bytes), "kept bytes");
  EXPECT_TRUE(file.unchanged(&message)) << message;

  // Read, then written before the copy checks it.
  ASSERT_TRUE(opener.open(static_cast<std::size_t>(read - scanned.entries.data()), &file, &message)) << message;
  ASSERT_TRUE(file.read_at(0, bytes, 5, &message)) << message;
  {
    HANDLE handle = CreateFileW(win32::long_path(tree.at("read while written")).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    WriteFile(handle, "again", 5, &done, nullptr);
    CloseHandle(handle);
  }
  EXPECT_FALSE(file.unchanged(&message));
  EXPECT_EQ(message, tree.at("read while written") + ": changed while it was copied");

  // Written after the scan: neither the tree nor the file passes.
  {
    HANDLE handle = CreateFileW(win32::long_path(tree.at("sub\\written")).c_str(), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    WriteFile(handle, "after the scan", 14, &done, nullptr);
    CloseHandle(handle);
  }
  EXPECT_FALSE(opener.check_tree(&message));
  EXPECT_EQ(message, tree.at("read while written") + ": changed while it was copied");
  EXPECT_FALSE(opener.open(static_cast<std::size_t>(written - scanned.entries.data()), &file, &message));
  EXPECT_EQ(message, tree.at("sub\\written") + ": changed while it was copied");

  // Another file put in its place, with the same size and times.
  const std::wstring path = win32::long_path(tree.at("sub\\kept"));
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  WriteFile(handle, "kept bytes", 10, &done, nullptr);
  const FILETIME when = file_time(kWritten);
  SetFileTime(handle, &when, &when, &when);
  CloseHandle(handle);
  EXPECT_FALSE(opener.open(static_cast<std::size_t>(kept - scanned.entries.data()), &file, &message));
  EXPECT_EQ(message, tree.at("sub\\kept") + ": changed while it was copied");
}

TEST(SourceScanWin32, SourceDateEpochAndOwnerOfTheOptions) {
  Tree tree;
  tree.file("old", "old");
  SourceScanOptions options;
  options.latest_time = kWritten - 1000;
  options.uid = 1000;
  options.gid = 100;
  SourceTree scanned;
  std::string message;
  ASSERT_TRUE(scan_source_tree(tree.root() + "\\", options, &scanned, &message)) << message;
  ASSERT_EQ(scanned.entries.size(), 2u);
  for (const SourceEntry& entry : scanned.entries) {
    EXPECT_EQ(entry.mtime, kWritten - 1000) << entry.path;
    EXPECT_EQ(entry.atime, entry.mtime) << entry.path;
    EXPECT_LE(entry.ctime, kWritten - 1000) << entry.path;
    EXPECT_LE(entry.btime, kWritten - 1000) << entry.path;
    EXPECT_EQ(entry.uid, 1000u);
    EXPECT_EQ(entry.gid, 100u);
  }
  EXPECT_EQ(scanned.entries[1].path, tree.root() + "\\old");  // one separator after the root's own
}

TEST(SourceScanWin32, ReparsePointsAreLeftOutAndCounted) {
  Tree tree;
  tree.folder("real");
  tree.file("real\\file", "data");
  if (!tree.link("folder link", "real", true) || !tree.link("file link", "real\\file", false)) {
    GTEST_SKIP() << "no symbolic links here";
  }
  SourceTree scanned;
  std::string message;
  ASSERT_TRUE(scan_source_tree(tree.root(), {}, &scanned, &message)) << message;
  EXPECT_EQ(child_names(scanned, 0), std::vector<std::string>{"real"});
  EXPECT_EQ(scanned.entries.size(), 3u);
  EXPECT_EQ(scanned.skipped_links, 2u);

  // The root itself may be reached through a link.
  ASSERT_TRUE(scan_source_tree(tree.at("folder link"), {}, &scanned, &message)) << message;
  EXPECT_EQ(child_names(scanned, 0), std::vector<std::string>{"file"});

  // A file the copy opens again that is a link now is not what was scanned.
  SourceFile file;
  EXPECT_FALSE(file.open(tree.at("file link"), &message));
  EXPECT_EQ(message, tree.at("file link") + ": changed while it was copied");
}

// Which reparse points are links, left out, and which hold data, read through.
TEST(SourceScanWin32, LinksAmongReparsePoints) {
  const std::pair<DWORD, bool> cases[] = {
      {IO_REPARSE_TAG_SYMLINK, true},     {IO_REPARSE_TAG_MOUNT_POINT, true},  // a junction
      {0, true},                          // no tag given (Wine's links to folders)
      {IO_REPARSE_TAG_DEDUP, false},      {0x9000601A, false},  // a file kept in the cloud
      {0x80000017, false},                // a file the system compressed
  };
  for (const auto& [tag, link] : cases) EXPECT_EQ(win32::link_tag(tag), link) << std::hex << tag;
}

TEST(SourceScanWin32, RefusalsNameThePath) {
  Tree tree;
  tree.folder("sub");
  tree.file("sub\\locked", "locked");
  tree.file("plain", "plain");
  SourceTree scanned;
  std::string message;

  // A file another program holds without sharing cannot be read: the scan,
  // before anything is written, says which.
  {
    HANDLE held = CreateFileW(win32::long_path(tree.at("sub\\locked")).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(scan_source_tree(tree.root(), {}, &scanned, &message));
    CloseHandle(held);
    EXPECT_EQ(message.rfind(tree.at("sub\\locked") + ": ", 0), 0u) << message;
    EXPECT_GT(message.size(), tree.at("sub\\locked").size() + 2) << "no reason: " << message;
  }
  for (const std::string& root : {tree.at("missing"), tree.at("plain")}) {
    EXPECT_FALSE(scan_source_tree(root, {}, &scanned, &message));
    EXPECT_EQ(message, root + ": no such folder");
  }
  // A file opened again that is a folder now.
  SourceFile file;
  EXPECT_FALSE(file.open(tree.at("sub"), &message));
  EXPECT_EQ(message, tree.at("sub") + ": changed while it was copied");
}

}  // namespace
}  // namespace kelvorn
