// SPDX-License-Identifier: GPL-3.0-or-later
// The zeros a format run owes, written last. Before the read-back after a run
// on a stick, kVerifyPushOut bytes must be written after everything it reads
// (see cache_push_out.h). A run has such bytes of its own: the ranges its file
// systems make read as zeros. The first of them, up to kVerifyPushOut, are left
// unwritten while the partitions are written (the run reads them as zeros
// meanwhile, and a write into one takes its bytes out), and written as zeros
// when the partitions are done: so the push-out writes bytes the run had to
// write anyway, reads nothing first, and nothing is written twice. Only disks
// whose zeros are read first (DiskDevice::zeros_by_reading: block devices)
// take part; images keep their holes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "base/disk_device.h"
#include "job/byte_ranges.h"

namespace kelvorn {

class DeferredZeros {
 public:
  // Whether the zeros of [position, position + length) are owed from now on,
  // rather than written at once: while the owed bytes are fewer than a
  // push-out, for a range that does not take them far past it.
  bool take(std::uint64_t position, std::uint64_t length);
  // A write reached [position, position + length): those bytes are not owed.
  void written(std::uint64_t position, std::uint64_t length);
  // The owed bytes of [position, position + length) set to zero in `buffer`.
  void blank(std::uint64_t position, void* buffer, std::size_t length) const;

  // The owed ranges (start, end), ascending and apart.
  const ByteRanges& owed() const { return owed_; }
  std::uint64_t owed_bytes() const;
  bool settled_already() const { return settled_; }

  // Writes every owed range as zeros through `device`, ascending, and takes
  // nothing more; the failure of the first write that failed. Once is enough:
  // a second call writes nothing.
  Outcome settle(DiskDevice& device);
  // The ranges settle wrote (start, end), ascending.
  const ByteRanges& settled() const { return settled_ranges_; }

 private:
  ByteRanges owed_;  // start -> end
  ByteRanges settled_ranges_;
  std::uint64_t taken_ = 0;
  bool settled_ = false;
};

// `device` wrapped so that the zeros its run asks for are owed to `zeros`
// where it takes them (DiskDevice::reads_as_zeros answers yes), reads see them
// as zeros and writes take them out. `zeros` must outlive the wrapper.
std::unique_ptr<DiskDevice> deferring_zeros(std::unique_ptr<DiskDevice> device, DeferredZeros& zeros);

}  // namespace kelvorn
