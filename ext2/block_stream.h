// SPDX-License-Identifier: GPL-3.0-or-later
// Blocks written front to back through one buffer: consecutive blocks are
// gathered into one write of up to the buffer's size, long runs of a file's
// blocks go straight from the file; the context's progress hears the bytes
// written so far.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ext2/ext2_fs.h"
#include "content/source_file.h"

namespace kelvorn {

// Consecutive blocks gathered into one write.
class BlockStream {
 public:
  BlockStream(Ext2Fs& fs, std::size_t bytes)
      : fs_(fs), block_size_(static_cast<std::uint32_t>(fs.block_size)), buffer_(bytes) {}

  // The buffer space of `block`, zeroed; null when an earlier write failed.
  std::uint8_t* slot(std::uint32_t block) {
    if (count_ > 0 && (block != first_ + count_ || std::size_t{count_ + 1} * block_size_ > buffer_.size())) {
      if (!flush()) return nullptr;
    }
    if (count_ == 0) first_ = block;
    std::uint8_t* at = buffer_.data() + std::size_t{count_} * block_size_;
    std::memset(at, 0, block_size_);
    ++count_;
    return at;
  }

  bool flush() {
    if (count_ == 0) return true;
    const bool ok = ext2_write(fs_, ext2_block_offset(fs_, first_), count_ * block_size_, buffer_.data());
    written_ += std::uint64_t{count_} * block_size_;
    count_ = 0;
    if (ok && fs_.progress) fs_.progress(written_, total_);
    return ok;
  }

  // `count` blocks from `block` on in one transfer of their own, after what is
  // gathered: `data` bytes of `source` from `source_offset`, then zeros. Fails
  // naming the source when it could not be read, with "write error" and the
  // system's reason when the write failed.
  Outcome write_from(SourceFile& source, std::uint32_t block, std::uint32_t count, std::uint64_t source_offset,
                     std::uint64_t data) {
    if (!flush()) return ext2_failure(fs_, kPartitionWriteError);
    fs_.last_request.reset();
    const std::uint64_t length = std::uint64_t{count} * block_size_;
    if (!fs_.view) return Failure(kPartitionWriteError);
    if (Outcome failed = fs_.view->seek(ext2_block_offset(fs_, block))) {
      return request_failure(failed, kPartitionWriteError);
    }
    if (Outcome failed = fs_.view->write_from(source, source_offset, data, length)) {
      // A source that could not be read says why itself.
      return failed->what.empty() ? request_failure(failed, kPartitionWriteError) : Failure(failed->what);
    }
    written_ += length;
    if (fs_.progress) fs_.progress(written_, total_);
    return {};
  }

  void set_total(std::uint64_t total) { total_ = total; }

 private:
  Ext2Fs& fs_;
  std::uint32_t block_size_;
  std::vector<std::uint8_t> buffer_;
  std::uint32_t first_ = 0, count_ = 0;
  std::uint64_t written_ = 0, total_ = 0;
};

}  // namespace kelvorn
