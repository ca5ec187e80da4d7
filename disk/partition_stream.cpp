// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/partition_stream.h"

#include <algorithm>
#include <cstring>

namespace kelvorn {

namespace {

constexpr std::uint64_t kOwnTransferBytes = 1u << 20;  // a file or zero run at least this long goes on its own
constexpr std::uint64_t kReadZerosBytes = 64u << 10;   // on a stick, zero runs this long are read first

bool without_holes(const SourceEntry& data) {
  return data.extents.size() == 1 && data.extents[0].offset == 0 && data.extents[0].length >= data.size;
}

}  // namespace

PartitionStream::PartitionStream(PartitionView& view, std::size_t buffer_bytes, ProgressFn progress,
                                 std::uint64_t done, std::uint64_t total)
    : view_(view), buffer_(std::max<std::size_t>(buffer_bytes, 4096)), progress_(std::move(progress)), done_(done),
      total_(total) {}

bool PartitionStream::fail(std::string what, const Outcome& request) {
  failure_ = request_failure(request, std::move(what));
  return false;
}

bool PartitionStream::sent(std::uint64_t bytes) {
  done_ += bytes;
  start_ += bytes;
  if (progress_) progress_(done_, total_);
  return true;
}

bool PartitionStream::finish() {
  if (filled_ == 0) return true;
  if (!positioned_) {
    if (Outcome failed = view_.seek(start_)) return fail(kPartitionWriteError, failed);
  }
  positioned_ = true;
  if (Outcome failed = view_.write(buffer_.data(), filled_)) return fail(kPartitionWriteError, failed);
  const std::size_t bytes = filled_;
  filled_ = 0;
  return sent(bytes);
}

bool PartitionStream::move_to(std::uint64_t offset) {
  if (offset == position()) return true;
  if (!finish()) return false;
  start_ = offset;
  positioned_ = false;
  return true;
}

bool PartitionStream::room() { return filled_ < buffer_.size() || finish(); }

bool PartitionStream::put(const void* bytes, std::size_t length) {
  const auto* from = static_cast<const std::uint8_t*>(bytes);
  while (length > 0) {
    if (!room()) return false;
    const std::size_t n = std::min(length, buffer_.size() - filled_);
    std::memcpy(buffer_.data() + filled_, from, n);
    filled_ += n;
    from += n;
    length -= n;
  }
  return true;
}

bool PartitionStream::put_zeros(std::uint64_t length) {
  while (length > 0) {
    if (!room()) return false;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer_.size() - filled_));
    std::memset(buffer_.data() + filled_, 0, n);
    filled_ += n;
    length -= n;
  }
  return true;
}

bool PartitionStream::zero(std::uint64_t length) {
  if (length < (view_.zeros_by_reading() ? kReadZerosBytes : kOwnTransferBytes)) return put_zeros(length);
  if (!finish()) return false;
  // The zeroing request leaves the view's position unset, whatever its answer.
  positioned_ = false;
  if (view_.zeros_by_reading()) {
    const Outcome failed = view_.make_zeros(start_, length);
    return failed ? fail(kPartitionWriteError, failed) : sent(length);
  }
  if (view_.reads_as_zeros(start_, length) || view_.zero_range(start_, length)) return sent(length);
  return put_zeros(length);
}

bool PartitionStream::put_source(SourceFile& file, std::uint64_t offset, std::uint64_t length) {
  while (length > 0) {
    if (!room()) return false;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer_.size() - filled_));
    std::string why;
    if (!file.read_at(offset, buffer_.data() + filled_, n, &why)) return fail(why);
    filled_ += n;
    offset += n;
    length -= n;
  }
  return true;
}

bool PartitionStream::put_file(SourceOpener& sources, std::size_t index, const SourceEntry& data,
                               std::uint64_t length) {
  if (length == 0) return true;
  const std::uint64_t size = std::min(data.size, length);
  if (size == 0) return zero(length);
  SourceFile file;
  std::string why;
  if (!sources.open(index, &file, &why)) return fail(why);
  if (!put_file_bytes(file, data, size, length)) return false;
  return file.unchanged(&why) || fail(why);
}

bool PartitionStream::put_file_bytes(SourceFile& file, const SourceEntry& data, std::uint64_t size,
                                     std::uint64_t length) {
  if (size >= kOwnTransferBytes && without_holes(data)) {
    // One transfer straight from the file, its padding included.
    if (!finish()) return false;
    if (!positioned_) {
      if (Outcome failed = view_.seek(start_)) return fail(kPartitionWriteError, failed);
    }
    if (Outcome failed = view_.write_from(file, 0, size, length)) {
      // A source that could not be read says why itself.
      return failed->what.empty() ? fail(kPartitionWriteError, failed) : fail(failed->what);
    }
    positioned_ = true;
    return sent(length);
  }
  std::uint64_t at = 0;
  for (const SourceExtent& extent : data.extents) {
    const std::uint64_t end = std::min(extent.offset + extent.length, size);
    if (extent.offset >= end) continue;
    if (!zero(extent.offset - at) || !put_source(file, extent.offset, end - extent.offset)) return false;
    at = end;
  }
  return zero(length - at);
}

}  // namespace kelvorn
