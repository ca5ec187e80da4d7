// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a source folder into its model (Windows). Names come from the
// system in UTF-16 and are kept in UTF-8; every path is used in its long form
// (\\?\), so folders of any depth are read. Windows has no POSIX owner or
// mode: folders get 0755, files 0644 (0444 when read-only), and the owner of
// the options or 0:0. Reparse points that are links (symbolic links,
// junctions) are not followed: they are left out of the tree and counted;
// those that hold their own data (files kept in the cloud, say) are read.
// Every entry records its stamp (content/win32/source_handles.h) and its
// folder, by which the copy opens it again (content/win32/source_opener.cpp).
#include <algorithm>
#include <map>
#include <utility>

#include "base/printable.h"
#include "base/win32/wide_text.h"
#include "content/source_tree.h"
#include "content/win32/source_handles.h"

namespace kelvorn {
namespace {

using win32::HandleFacts;
using win32::joined;

struct Listed {
  std::string name;  // UTF-8
  std::wstring wide;
  bool link = false;  // a reparse point that is a link (win32::link_tag)
};

struct Scanner {
  const SourceScanOptions& options;
  SourceTree& tree;
  std::string& message;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> first_link;

  std::int64_t clamped(std::int64_t t) const {
    return options.latest_time && t > *options.latest_time ? *options.latest_time : t;
  }

  void fill_attributes(SourceEntry& entry, const HandleFacts& facts) const {
    entry.kind = facts.folder() ? SourceKind::Directory : SourceKind::File;
    entry.stamp = win32::source_stamp(facts);
    const bool read_only = (facts.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    entry.mode = entry.kind == SourceKind::Directory ? 0755 : read_only ? 0444 : 0644;
    entry.uid = options.uid.value_or(0);
    entry.gid = options.gid.value_or(0);
    const std::int64_t mtime = win32::whole_seconds(facts.write_ns);
    // Reading the tree changes its access times: a reproducible copy takes the modification time instead.
    entry.atime = options.latest_time ? clamped(mtime) : win32::whole_seconds(facts.access_ns);
    entry.mtime = clamped(mtime);
    entry.ctime = clamped(win32::whole_seconds(facts.change_ns));
    entry.btime = clamped(facts.creation_ns != 0 ? win32::whole_seconds(facts.creation_ns) : mtime);
    entry.size = facts.size;
    if (entry.kind == SourceKind::File && entry.size > 0) entry.extents = {{0, entry.size}};
  }

  // The names in a folder, in byte order of their UTF-8 form.
  bool list(const std::wstring& folder, const std::string& shown, std::vector<Listed>* names) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW(joined(folder, L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return true;  // not even "." and ".."
      message = win32::failed(shown, error);
      return false;
    }
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && win32::link_tag(found.dwReserved0);
      names->push_back({narrow(name), name, link});
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
      message = win32::failed(shown, error);
      return false;
    }
    std::sort(names->begin(), names->end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return true;
  }

  // Adds the entry at `path` (shown as `shown`); for a folder, everything
  // below it as well. The folder itself (`follow`) is taken through a link that names it.
  bool add(const std::wstring& path, const std::string& shown, const std::string& name, std::size_t parent,
           bool follow) {
    win32::FileHandle handle = win32::open_source(path, follow);
    HandleFacts facts;
    if (!handle.valid() || !win32::handle_facts(handle.get(), &facts)) {
      message = win32::failed(shown, GetLastError());
      return false;
    }
    if (facts.link() && !follow) {  // it became one after it was listed
      ++tree.skipped_links;
      return true;
    }
    const std::size_t index = tree.entries.size();
    tree.entries.emplace_back();
    SourceEntry entry;
    entry.name = name;
    entry.path = shown;
    entry.parent = parent;
    entry.link_first = index;
    fill_attributes(entry, facts);
    if (entry.kind == SourceKind::File && facts.links > 1) {
      const auto [it, fresh] = first_link.emplace(std::make_pair(facts.volume, facts.file_id), index);
      if (!fresh) {
        entry.link_first = it->second;
        ++tree.entries[it->second].links;
      }
    }
    handle.reset();
    bool ok = true;
    if (entry.kind == SourceKind::Directory) ok = read_folder(path, entry, index);
    tree.entries[index] = std::move(entry);
    return ok;
  }

  bool read_folder(const std::wstring& path, SourceEntry& folder, std::size_t index) {
    std::vector<Listed> names;
    if (!list(path, folder.path, &names)) return false;
    const bool ends = !folder.path.empty() && (folder.path.back() == '\\' || folder.path.back() == '/');
    const std::string prefix = ends ? folder.path : folder.path + "\\";
    for (const Listed& name : names) {
      if (name.link) {
        ++tree.skipped_links;
        continue;
      }
      const std::size_t child = tree.entries.size();
      if (!add(joined(path, name.wide), prefix + name.name, name.name, index, false)) return false;
      if (child < tree.entries.size()) folder.children.push_back(child);
    }
    return true;
  }
};

}  // namespace

bool scan_source_tree(const std::string& root, const SourceScanOptions& options, SourceTree* tree,
                      std::string* message) {
  *tree = SourceTree{};
  tree->root = root;
  const std::wstring path = win32::root_path(root);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *message = printable(root) + ": no such folder";
    return false;
  }
  Scanner scanner{options, *tree, *message, {}};
  return scanner.add(path, root, "", 0, true);
}

}  // namespace kelvorn
