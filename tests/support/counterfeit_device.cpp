// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/counterfeit_device.h"

#include <algorithm>
#include <cstring>

namespace kelvorn {

// Plays a disk that claims more bytes than it keeps. Reads and writes are clipped to the claimed
// size, then cut into spans that span_at maps onto the real storage or onto nowhere. With the
// cache on, writes stop in a map of sectors and reach the storage through write_back, which flush,
// zero_range and read_uncached call. A plain read lays those cached sectors over the storage's
// bytes, so the loss shows only in an uncached read or once the sectors have left the cache.
CounterfeitDevice::CounterfeitDevice(std::uint64_t claimed, std::uint64_t real, CounterfeitKind kind,
                                     std::uint32_t sector_size, std::string kernel_name, bool cached)
    : claimed_(claimed),
      real_(real),
      kind_(kind),
      sector_size_(sector_size),
      kernel_name_(std::move(kernel_name)),
      cached_(cached),
      storage_(real, sector_size, true, MemoryDevice::Background::Pattern) {}

Result<DeviceInfo> CounterfeitDevice::info() { return DeviceInfo{claimed_, sector_size_, true}; }

Outcome CounterfeitDevice::seek(std::uint64_t position) {
  position_ = position;
  return {};
}

// Returns how many bytes can move in one piece and sets where they are stored. A span stops at
// each multiple of the real size, so callers loop until the whole length is done.
std::size_t CounterfeitDevice::span_at(std::uint64_t position, std::size_t length, std::uint64_t* stored) const {
  if (position < real_) {
    *stored = position;
    return static_cast<std::size_t>(std::min<std::uint64_t>(length, real_ - position));
  }
  // With 1000 real bytes, position 2300 wraps to 300 and at most 700 bytes fit before the next
  // wrap.
  const std::uint64_t into_wrap = position % real_;
  *stored = kind_ == CounterfeitKind::Wrap ? into_wrap : real_;  // real_: nowhere
  return static_cast<std::size_t>(std::min<std::uint64_t>(length, real_ - into_wrap));
}

void CounterfeitDevice::read_storage(std::uint64_t position, std::uint8_t* out, std::size_t length) const {
  for (std::size_t done = 0; done < length;) {
    std::uint64_t stored = 0;
    const std::size_t span = span_at(position + done, length - done, &stored);
    if (stored < real_) {
      storage_.peek(stored, out + done, span);
    } else {
      std::memset(out + done, 0, span);
    }
    done += span;
  }
}

void CounterfeitDevice::write_storage(std::uint64_t position, const std::uint8_t* in, std::size_t length) {
  for (std::size_t done = 0; done < length;) {
    std::uint64_t stored = 0;
    const std::size_t span = span_at(position + done, length - done, &stored);
    // A dropped span still counts as done, so the writer gets no sign of the loss.
    if (stored < real_) storage_.poke(stored, in + done, span);
    done += span;
  }
}

CounterfeitDevice::CachedSector& CounterfeitDevice::cached_sector(std::uint64_t index) {
  auto [it, fresh] = cache_.try_emplace(index);
  if (fresh) {
    it->second.bytes.resize(sector_size_);
    // Filled first because a write may cover only part of the sector, and write_back later stores
    // all of it.
    read_storage(index * sector_size_, it->second.bytes.data(), sector_size_);
  }
  return it->second;
}

// Works on whole sectors, starting with the one that holds `first`. Written sectors stay cached as
// clean, so plain reads go on showing them. Ascending order decides who wins on a wrap: sectors at
// 0 and at `real_` share one place, and the higher one, written last, stays.
void CounterfeitDevice::write_back(std::uint64_t first, std::uint64_t end) {
  for (auto it = cache_.lower_bound(first / sector_size_); it != cache_.end() && it->first * sector_size_ < end; ++it) {
    if (!it->second.dirty) continue;
    write_storage(it->first * sector_size_, it->second.bytes.data(), sector_size_);
    it->second.dirty = false;
  }
}

Outcome CounterfeitDevice::flush() {
  write_back(0, claimed_);
  return {};
}

Result<Moved> CounterfeitDevice::read(void* buffer, std::size_t length) {
  // A position at or past the claimed end gives a length of 0, not an unsigned underflow.
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, claimed_ - std::min(position_, claimed_)));
  auto out = static_cast<std::uint8_t*>(buffer);
  read_storage(position_, out, length);
  if (cached_) {
    // Only sectors already in the cache are laid over the result; reading adds none. The first may
    // begin before the position and the last may end after the range, hence the clipping on both
    // sides.
    for (auto it = cache_.lower_bound(position_ / sector_size_);
         it != cache_.end() && it->first * sector_size_ < position_ + length; ++it) {
      const std::uint64_t first = std::max(position_, it->first * sector_size_);
      const std::uint64_t end = std::min(position_ + length, (it->first + 1) * sector_size_);
      std::memcpy(out + (first - position_), it->second.bytes.data() + (first - it->first * sector_size_),
                  end - first);
    }
  }
  position_ += length;
  return Moved{length, {}};
}

Result<Moved> CounterfeitDevice::write(const void* buffer, std::size_t length) {
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, claimed_ - std::min(position_, claimed_)));
  auto in = static_cast<const std::uint8_t*>(buffer);
  if (cached_) {
    for (std::uint64_t at = position_; at < position_ + length;) {
      const std::uint64_t index = at / sector_size_;
      const std::uint64_t end = std::min(position_ + length, (index + 1) * sector_size_);
      CachedSector& sector = cached_sector(index);
      std::memcpy(sector.bytes.data() + (at - index * sector_size_), in + (at - position_), end - at);
      sector.dirty = true;
      at = end;
    }
  } else {
    write_storage(position_, in, length);
  }
  position_ += length;
  return Moved{length, {}};
}

bool CounterfeitDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  length = std::min<std::uint64_t>(length, claimed_ - std::min(position, claimed_));
  write_back(0, claimed_);  // what was written before reaches the storage before the zeros
  // The cached copies must go, or reads would still show the old bytes. The range is widened to
  // whole sectors: 1000 bytes at 512 with 512-byte sectors drop sectors 1 and 2. The write-back
  // above keeps the bytes of a partly covered sector.
  cache_.erase(cache_.lower_bound(position / sector_size_),
               cache_.lower_bound((position + length + sector_size_ - 1) / sector_size_));
  while (length > 0) {
    std::uint64_t stored = 0;
    const std::size_t span =
        span_at(position, static_cast<std::size_t>(std::min<std::uint64_t>(length, 1ull << 30)), &stored);
    // A dropped span needs no zeroing and counts as success.
    if (stored < real_ && !storage_.zero_range(stored, span)) return false;
    position += span;
    length -= span;
  }
  return true;
}

Outcome CounterfeitDevice::read_uncached(std::uint64_t position, void* buffer, std::size_t length) {
  // The length is compared with what remains, since adding it to the position could overflow.
  if (position > claimed_ || length > claimed_ - position) return system_failure({});
  write_back(position, position + length);
  read_storage(position, static_cast<std::uint8_t*>(buffer), length);
  return {};
}

}  // namespace kelvorn
