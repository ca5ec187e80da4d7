// SPDX-License-Identifier: GPL-3.0-or-later
// A test disk that reports more than it holds, as counterfeit sticks do: it
// claims `claimed` bytes but keeps only the first `real` ones (sparse, in
// memory, reading as MemoryDevice's pattern where never written). Past the real size, writes wrap onto the start (offset modulo the
// real size) or are dropped (and such bytes read as zeros).
//
// With `cached`, it keeps what was written the way the system's page cache
// does: writes stay in the cache until a flush (or an uncached read of them)
// writes them back, lowest sector first; reads return the bytes as written,
// while read_uncached() shows what the storage really holds. A zeroing request
// goes past the cache.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/memory_device.h"

namespace kelvorn {

enum class CounterfeitKind { Wrap, Drop };

class CounterfeitDevice : public DiskDevice {
 public:
  CounterfeitDevice(std::uint64_t claimed, std::uint64_t real, CounterfeitKind kind, std::uint32_t sector_size = 512,
                    std::string kernel_name = {}, bool cached = false);

  Result<DeviceInfo> info() override;
  Outcome seek(std::uint64_t position) override;
  Result<Moved> read(void* buffer, std::size_t length) override;
  Result<Moved> write(const void* buffer, std::size_t length) override;
  bool zero_range(std::uint64_t position, std::uint64_t length) override;
  Outcome read_uncached(std::uint64_t position, void* buffer, std::size_t length) override;
  Outcome flush() override;
  Outcome refresh() override { return {}; }
  void settle() override {}
  std::string kernel_name() const override { return kernel_name_; }

  // The storage that really exists.
  MemoryDevice& storage() { return storage_; }

 private:
  // Moves up to `length` bytes at `position` through the real storage; false
  // when the bytes fall where nothing is kept (dropped).
  std::size_t span_at(std::uint64_t position, std::size_t length, std::uint64_t* stored) const;
  // Transfers with the storage alone, as the counterfeit's controller does.
  void read_storage(std::uint64_t position, std::uint8_t* out, std::size_t length) const;
  void write_storage(std::uint64_t position, const std::uint8_t* in, std::size_t length);
  struct CachedSector {
    std::vector<std::uint8_t> bytes;
    bool dirty = false;
  };
  // The cached sector at `index`, filled from the storage when new.
  CachedSector& cached_sector(std::uint64_t index);
  // Writes the dirty sectors of [first, end) back to the storage, lowest first.
  void write_back(std::uint64_t first, std::uint64_t end);

  std::uint64_t claimed_, real_;
  CounterfeitKind kind_;
  std::uint32_t sector_size_;
  std::string kernel_name_;
  bool cached_;
  MemoryDevice storage_;
  std::map<std::uint64_t, CachedSector> cache_;  // by sector index
  std::uint64_t position_ = 0;
};

}  // namespace kelvorn
