// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/partition_view.h"

#include <limits>
#include <utility>

namespace kelvorn {

Outcome PartitionView::seek(std::uint64_t offset) {
  positioned_ = false;
  if (offset > length_ || offset > std::numeric_limits<std::uint64_t>::max() - offset_) return refused();
  KELVORN_TRY(device_->seek(offset_ + offset));
  position_ = offset;
  positioned_ = true;
  return {};
}

Outcome PartitionView::read(void* buffer, std::size_t length) {
  if (!positioned_ || !inside(position_, length)) return refused();
  return moved(device_->read(buffer, length), length);
}

Outcome PartitionView::write(const void* buffer, std::size_t length) {
  if (!positioned_ || !inside(position_, length)) return refused();
  return moved(device_->write(buffer, length), length);
}

Outcome PartitionView::moved(const Result<Moved>& moved, std::size_t length) {
  if (!moved) return moved.outcome();
  position_ += moved->bytes;
  if (moved->bytes != length) return system_failure(moved->stopped);
  return {};
}

Outcome PartitionView::write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data,
                                  std::uint64_t length) {
  if (!positioned_ || data > length || !inside(position_, length)) return refused();
  const std::uint64_t at = position_;
  positioned_ = false;
  if (Outcome failed = device_->write_from(source, source_offset, data, length, offset_ + at)) {
    // A source that could not be read says why itself.
    if (failed->what.empty()) return failed;
    return Failure(failed->what);
  }
  return seek(at + length);
}

bool PartitionView::zero_range(std::uint64_t offset, std::uint64_t length) {
  positioned_ = false;
  return inside(offset, length) && device_->zero_range(offset_ + offset, length);
}

bool PartitionView::reads_as_zeros(std::uint64_t offset, std::uint64_t length) {
  return inside(offset, length) && device_->reads_as_zeros(offset_ + offset, length);
}

void PartitionView::will_write(std::uint64_t offset, std::uint64_t length) {
  if (inside(offset, length)) device_->will_write(offset_ + offset, length);
}

}  // namespace kelvorn
