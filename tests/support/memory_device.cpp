// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/memory_device.h"

#include <algorithm>
#include <cstring>

namespace kelvorn {

// Keeps the disk as 64 KiB chunks in a map keyed by position / kChunk, where a missing chunk means
// that all its bytes are still background. read() and write() clip the request to the disk's end,
// let peek() or poke() do the copying, then advance the shared position_. peek() and poke() take
// their own position and check no bounds. Only poke() and zero_range() change the map, so reading
// or comparing takes no chunk memory.
MemoryDevice::MemoryDevice(std::uint64_t size_bytes, std::uint32_t sector_size, bool removable,
                           Background background)
    : size_(size_bytes), sector_size_(sector_size), removable_(removable), background_(background) {}

Result<DeviceInfo> MemoryDevice::info() { return DeviceInfo{size_, sector_size_, removable_}; }

Outcome MemoryDevice::seek(std::uint64_t position) {
  position_ = position;
  return {};
}

std::uint8_t MemoryDevice::background_at(std::uint64_t position) const {
  if (background_ == Background::Zero) return 0;
  // Differs from its neighbours and from every sector's start, so a shifted
  // or misplaced write shows.
  std::uint64_t x = position * 0x9E3779B97F4A7C15ull;
  // The low bit is forced to 1, so a pattern byte is never 0 (position 0 gives 1) and zeros
  // written over the pattern count as a change.
  return static_cast<std::uint8_t>((x >> 56) | 1);
}

void MemoryDevice::fill_background(std::uint64_t index, std::uint8_t* chunk) const {
  for (std::uint64_t i = 0; i < kChunk; ++i) chunk[i] = background_at(index * kChunk + i);
}

std::uint8_t* MemoryDevice::chunk_for_write(std::uint64_t index) {
  auto& slot = chunks_[index];
  if (!slot) {
    slot = std::make_unique<std::uint8_t[]>(kChunk);
    // A new chunk gets its background first because the caller may overwrite only part of it:
    // after 10 bytes are poked, the other 65526 must read as before.
    fill_background(index, slot.get());
  }
  return slot.get();
}

const std::uint8_t* MemoryDevice::chunk_for_read(std::uint64_t index) const {
  auto it = chunks_.find(index);
  return it == chunks_.end() ? nullptr : it->second.get();
}

void MemoryDevice::peek(std::uint64_t position, void* buffer, std::size_t length) const {
  auto out = static_cast<std::uint8_t*>(buffer);
  while (length > 0) {
    std::uint64_t index = position / kChunk, at = position % kChunk;
    // Stops at the chunk's end: 100 bytes from position 65500 are copied as 36 from chunk 0 and 64
    // from chunk 1.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kChunk - at));
    if (const std::uint8_t* chunk = chunk_for_read(index)) {
      std::memcpy(out, chunk + at, n);
    } else {
      for (std::size_t i = 0; i < n; ++i) out[i] = background_at(position + i);
    }
    out += n, position += n, length -= n;
  }
}

void MemoryDevice::poke(std::uint64_t position, const void* buffer, std::size_t length) {
  auto in = static_cast<const std::uint8_t*>(buffer);
  while (length > 0) {
    std::uint64_t index = position / kChunk, at = position % kChunk;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kChunk - at));
    std::memcpy(chunk_for_write(index) + at, in, n);
    in += n, position += n, length -= n;
  }
}

Result<Moved> MemoryDevice::read(void* buffer, std::size_t length) {
  // seek() accepts positions past the end, where the unsigned subtraction would wrap; there a read
  // succeeds with 0 bytes moved.
  std::uint64_t available = position_ < size_ ? size_ - position_ : 0;
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, available));
  peek(position_, buffer, n);
  position_ += n;
  return Moved{n, {}};
}

Result<Moved> MemoryDevice::write(const void* buffer, std::size_t length) {
  std::uint64_t available = position_ < size_ ? size_ - position_ : 0;
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, available));
  poke(position_, buffer, n);
  position_ += n;
  return Moved{n, {}};
}

bool MemoryDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  // Subtracting from size_ avoids the overflow that position + length could have. A refusal
  // changes nothing.
  if (!zero_range_supported_ || position > size_ || length > size_ - position) return false;
  std::uint64_t end = position + length;
  while (position < end) {
    std::uint64_t index = position / kChunk, at = position % kChunk;
    std::uint64_t n = std::min<std::uint64_t>(end - position, kChunk - at);
    // On a zero background, dropping a whole chunk already makes it read as zeros and frees its
    // memory; a partial chunk or a pattern needs the zeros stored.
    if (at == 0 && n == kChunk && background_ == Background::Zero) {
      chunks_.erase(index);
    } else {
      std::memset(chunk_for_write(index) + at, 0, static_cast<std::size_t>(n));
    }
    position += n;
  }
  return true;
}

std::uint64_t MemoryDevice::first_changed(std::uint64_t begin, std::uint64_t end) const {
  std::uint64_t position = begin;
  while (position < end) {
    std::uint64_t index = position / kChunk, at = position % kChunk;
    std::uint64_t n = std::min<std::uint64_t>(end - position, kChunk - at);
    // Bytes are compared by value, so a written chunk that holds its background again counts as
    // unchanged.
    if (const std::uint8_t* chunk = chunk_for_read(index)) {
      for (std::uint64_t i = 0; i < n; ++i) {
        if (chunk[at + i] != background_at(position + i)) return position + i;
      }
    }
    position += n;
  }
  return end;
}

}  // namespace kelvorn
