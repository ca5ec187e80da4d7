// SPDX-License-Identifier: GPL-3.0-or-later
// A block device that lies about its size, caches, or goes away: a file served
// by the test FUSE server (claims C bytes, keeps the R of a sparse backing
// file, wraps or drops past them, may answer recent writes from a cache)
// attached to a loop device. Needs root, /dev/fuse
// and loop devices; unavailable() says what is missing.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/counterfeit_device.h"
#include "tests/support/stick_model.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {

// What the stick does besides its size and kind.
struct FuseDiskOptions {
  std::uint32_t sector_size = 512;
  // When non-zero, the server ends (the stick is pulled out) once that many
  // bytes have been written to the disk.
  std::uint64_t vanish_after = 0;
  // When non-zero, the controller keeps the last this many bytes written in a
  // cache and answers reads of them from there, whatever the medium kept.
  std::uint64_t cache_bytes = 0;
  // When on, the stick's speed (usb2_stick(), usb3_stick()): the server counts
  // each request's cost on a model clock, which stick_figures() reads.
  StickCosts stick = {};
  // A stick full of old data: what was not written since the start reads as
  // non-zero bytes.
  bool old_data = false;
  // When not empty, the server appends a line per request to this file
  // ("r|w OFFSET LENGTH").
  std::string trace = {};
  // The thousandths of that model time the server also sleeps for real.
  std::uint64_t sleep_permille = 0;
};

class FuseDisk {
 public:
  FuseDisk(std::uint64_t claimed, std::uint64_t real, CounterfeitKind kind, const FuseDiskOptions& options);
  FuseDisk(std::uint64_t claimed, std::uint64_t real, CounterfeitKind kind, std::uint32_t sector_size = 512,
           std::uint64_t vanish_after = 0)
      : FuseDisk(claimed, real, kind, with_sector_size(sector_size, vanish_after)) {}
  ~FuseDisk();
  FuseDisk(const FuseDisk&) = delete;
  FuseDisk& operator=(const FuseDisk&) = delete;

  // Why the disk could not be made here; empty when it is attached.
  const std::string& unavailable() const { return unavailable_; }
  const std::string& backing() const { return backing_; }
  const std::string& device() const { return loop_->device(); }
  std::string name() const { return loop_->name(); }

  // From now on every request to the disk fails with EIO.
  void fail_all_io();
  // Whether the server still runs (it ends by itself when the disk vanishes).
  bool serving();
  // Whether the server has ended by `limit`. A pulled stick's requests fail as
  // soon as the server drops the connection, a moment before the process is
  // gone, so a test asks this rather than `serving()` right after its run.
  bool ended_within(std::chrono::milliseconds limit);
  // The stick's model time and request counts so far (all zero when the
  // stick has no speed of its own).
  StickFigures stick_figures() const;

 private:
  TempDir dir_;
  std::string backing_, mount_, report_;
  pid_t server_ = -1;
  static FuseDiskOptions with_sector_size(std::uint32_t sector_size, std::uint64_t vanish_after) {
    FuseDiskOptions options;
    options.sector_size = sector_size;
    options.vanish_after = vanish_after;
    return options;
  }

  std::unique_ptr<LoopDevice> loop_;
  std::string unavailable_;
};

}  // namespace kelvorn::test
