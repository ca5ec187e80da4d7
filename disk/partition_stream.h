// SPDX-License-Identifier: GPL-3.0-or-later
// A formatter's writes into its partition front to back, through one buffer:
// records, zeros and file bytes appended in order, sent in large requests, a
// large file straight from its source in one transfer, and long runs of zeros
// through the disk's own zeroing request (on a stick: read first, written where
// not zero yet). Progress is heard after each request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "disk/partition_view.h"
#include "base/failure.h"
#include "content/source_file.h"
#include "content/source_tree.h"

namespace kelvorn {

class PartitionStream {
 public:
  // `progress` hears `done` plus the bytes sent so far, of `total`.
  PartitionStream(PartitionView& view, std::size_t buffer_bytes, ProgressFn progress, std::uint64_t done,
                  std::uint64_t total);

  // Sends what is buffered and continues at partition byte `offset`; bytes
  // skipped over are left as they are.
  bool move_to(std::uint64_t offset);
  bool put(const void* bytes, std::size_t length);
  bool put_zeros(std::uint64_t length);
  // `length` bytes of zeros, through the disk's zeroing request when the run
  // is long and the disk has one (or already reads as zeros there).
  bool zero(std::uint64_t length);
  // `length` bytes of file `index` of the tree `sources` opens (`data` being
  // the entry that holds its bytes): its data ranges, then as zeros (long runs
  // through zero()) its holes and whatever lies past its size. The file is
  // opened as the scan saw it and must still be so after its last read.
  bool put_file(SourceOpener& sources, std::size_t index, const SourceEntry& data, std::uint64_t length);
  // Sends what is buffered.
  bool finish();

  std::uint64_t position() const { return start_ + filled_; }
  std::uint64_t done() const { return done_; }
  // The failure of the request that failed: the source file that could not be
  // read, or "write error" with the system's reason.
  const Outcome& failure() const { return failure_; }

 private:
  // Ends the stream with `what`, and the reason of `request` when a request failed.
  bool fail(std::string what, const Outcome& request = {});
  bool room();
  bool put_source(SourceFile& file, std::uint64_t offset, std::uint64_t length);
  bool put_file_bytes(SourceFile& file, const SourceEntry& data, std::uint64_t size, std::uint64_t length);
  bool sent(std::uint64_t bytes);

  PartitionView& view_;
  std::vector<std::uint8_t> buffer_;
  std::size_t filled_ = 0;
  std::uint64_t start_ = 0;  // partition byte of buffer_[0]
  bool positioned_ = false;  // whether the view stands at start_
  ProgressFn progress_;
  std::uint64_t done_, total_;
  Outcome failure_;
};

}  // namespace kelvorn
