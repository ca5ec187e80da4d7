// SPDX-License-Identifier: GPL-3.0-or-later
// A disk held in memory, for tests and benchmarks.
//
// Storage is sparse: only the chunks that were written take memory, so a test
// can format a 64 GiB "disk" without holding 64 GiB. Bytes never written read
// as the background: zeros, or a pattern derived from each byte's position, so
// a test can prove that nothing outside a range was touched.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/disk_device.h"

namespace kelvorn {

class MemoryDevice : public DiskDevice {
 public:
  enum class Background { Zero, Pattern };

  MemoryDevice(std::uint64_t size_bytes, std::uint32_t sector_size = 512, bool removable = true,
               Background background = Background::Zero);

  Result<DeviceInfo> info() override;
  Outcome seek(std::uint64_t position) override;
  Result<Moved> read(void* buffer, std::size_t length) override;
  Result<Moved> write(const void* buffer, std::size_t length) override;
  bool zero_range(std::uint64_t position, std::uint64_t length) override;
  Outcome flush() override { return {}; }
  Outcome refresh() override { return {}; }
  void settle() override {}

  // Test access, independent of the current position.
  void peek(std::uint64_t position, void* buffer, std::size_t length) const;
  void poke(std::uint64_t position, const void* buffer, std::size_t length);
  // The background byte at a position (what an untouched byte reads as).
  std::uint8_t background_at(std::uint64_t position) const;
  // First position in [begin, end) whose byte differs from the background, or end.
  std::uint64_t first_changed(std::uint64_t begin, std::uint64_t end) const;
  // Bytes of memory held by written chunks.
  std::uint64_t resident_bytes() const { return chunks_.size() * kChunk; }

  void set_removable(bool removable) { removable_ = removable; }
  void set_zero_range_supported(bool supported) { zero_range_supported_ = supported; }

 private:
  static constexpr std::uint64_t kChunk = 64 * 1024;
  std::uint8_t* chunk_for_write(std::uint64_t index);
  const std::uint8_t* chunk_for_read(std::uint64_t index) const;
  void fill_background(std::uint64_t index, std::uint8_t* chunk) const;

  std::uint64_t size_;
  std::uint32_t sector_size_;
  bool removable_;
  Background background_;
  bool zero_range_supported_ = true;
  std::uint64_t position_ = 0;
  std::unordered_map<std::uint64_t, std::unique_ptr<std::uint8_t[]>> chunks_;
};

}  // namespace kelvorn
