// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of a scanned source tree, opened again for their bytes: every
// folder and file through the descriptor of its folder, without following a
// link and without waiting on a special file, and held to the stamp the scan
// recorded, so that what is copied is what was scanned. A file's bytes are
// read in large requests on a thread that is waited for a bounded time
// (content/source_reads.h); after the last one the file must still be what
// the scan saw. The Windows form does the same through handles, with the
// volume serial number, file id and times as the stamp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/source_reads.h"
#include "content/source_tree.h"

namespace kelvorn {

// A file of the tree, opened again while its bytes are copied.
class SourceFile {
 public:
  SourceFile() = default;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile();

  // A lone file by its path, outside a tree: opened without following a
  // link; there is no stamp to hold it to. False with *message naming the
  // path and the reason.
  bool open(const std::string& path, std::string* message);
  // Exactly `length` bytes at `offset`; a file that has become shorter fails,
  // and so does a read the file's file system does not answer in time.
  bool read_at(std::uint64_t offset, void* buffer, std::size_t length, std::string* message);
  // After the last read: the file still has the size and the modification
  // and change times the scan saw, so the bytes read are one version of it;
  // else false with "PATH: changed while it was copied".
  bool unchanged(std::string* message) const;

 private:
  friend class SourceOpener;
  void close_file();
  bool fetch(std::uint64_t offset, std::size_t length, void* to, std::string* message);

  std::intptr_t handle_ = -1;  // the system's descriptor
  std::string path_;
  std::optional<SourceStamp> stamp_;
  std::shared_ptr<SourceReads> reads_;
  std::vector<std::uint8_t> window_;  // bytes read ahead, from window_at_
  std::uint64_t window_at_ = 0;
};

// Opens the files of one tree, keeping the folders on the way to the last
// one open (the writers go through a tree folder by folder).
class SourceOpener {
 public:
  explicit SourceOpener(const SourceTree& tree, std::chrono::milliseconds patience = kSourcePatience);
  SourceOpener(const SourceOpener&) = delete;
  SourceOpener& operator=(const SourceOpener&) = delete;
  ~SourceOpener();

  // Opens regular file `index` of the tree, held to its stamp. False with
  // *message naming the path: "changed while it was copied" when it (or a
  // folder on its way) is no longer what the scan saw, else the system's reason.
  bool open(std::size_t index, SourceFile* file, std::string* message);

  // Every entry of the tree still what the scan saw (folders by their
  // identity, the rest by their whole stamp), without reading a byte of a
  // file; false with *message as open's. A tree whose files changed in the
  // last half second is first given the rest of it, so that a write
  // under way when the scan saw a file has ended (a write sets the file's
  // times as it begins; one begun after the scan shows in the stamp).
  bool check_tree(std::string* message);

 private:
  bool enter(std::size_t folder, std::string* message);
  void settle() const;
  // Hands the newly opened `handle` of `entry` to `file`, held to the scan's
  // stamp when `unchanged`; else closes it and fails with "changed while it
  // was copied".
  bool hand_over(const SourceEntry& entry, std::intptr_t handle, bool unchanged, SourceFile* file,
                 std::string* message) const;
  std::intptr_t folder_handle() const { return folders_.back().second; }

  const SourceTree& tree_;
  std::vector<std::pair<std::size_t, std::intptr_t>> folders_;  // the open folders, from the root down
  std::shared_ptr<SourceReads> reads_;
};

}  // namespace kelvorn
