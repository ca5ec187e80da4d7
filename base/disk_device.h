// SPDX-License-Identifier: GPL-3.0-or-later
// An open disk, whatever is behind it: a Linux block device, a disk image file,
// a memory disk, or a test wrapper around one of those.
//
// It behaves like a file handle on the raw disk: transfers happen at the current
// position, and positions are 64-bit byte offsets from the start of the disk.
// Every request answers with a Result or an Outcome; a failure the disk or the
// system reports has no fixed text, only its reason (system_failure), which
// the caller puts under its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/failure.h"

namespace kelvorn {

class SourceFile;
class TableWriter;

struct DeviceInfo {
  std::uint64_t size_bytes = 0;   // whole disk, in bytes
  std::uint32_t sector_size = 512;  // logical sector size
  bool removable = false;          // the kernel marks it removable (images: unless marked fixed)
};

// A sector size a disk may have: a power of two of at least 512 bytes.
inline bool valid_sector_size(std::uint32_t size) { return size >= 512 && (size & (size - 1)) == 0; }

// Why a disk could not be taken when another program holds it.
constexpr const char* kDiskInUseReason = "the disk is in use (another program holds its lock)";

// Whether a refused lock's reason (PATH: REASON) says that another program holds the disk.
inline bool held_elsewhere(const std::string& why) {
  const std::string reason = kDiskInUseReason;
  return why.size() >= reason.size() && why.compare(why.size() - reason.size(), reason.size(), reason) == 0;
}

// Puts `length` bytes into `buffer`: the source's bytes `done` bytes into a
// transfer of `data` bytes from `source_offset`, zeros past them. The source's
// failure (its own text, naming the file) when it cannot be read.
Outcome fill_from_source(SourceFile& source, std::uint64_t source_offset, std::uint64_t data, std::uint64_t done,
                         std::uint8_t* buffer, std::size_t length);

// What a transfer moved: `bytes`, fewer than asked for a short one, and then
// why it stopped where the device knows ("write at byte 4096 of /tmp/x.img:
// beyond the end of the disk"), empty otherwise.
struct Moved {
  std::size_t bytes = 0;
  std::string stopped;
};

class DiskDevice {
 public:
  virtual ~DiskDevice() = default;

  virtual Result<DeviceInfo> info() = 0;

  // Sets the current position. Fails only when the platform reports an error.
  virtual Outcome seek(std::uint64_t position) = 0;
  // Transfer at the current position, which advances by the bytes moved. A
  // short transfer moves fewer than `length`; callers treat it as a failure.
  virtual Result<Moved> read(void* buffer, std::size_t length) = 0;
  virtual Result<Moved> write(const void* buffer, std::size_t length) = 0;

  // Makes [position, position + length) read as zeros with one request of the
  // device's own (hole punching on an image file, BLKZEROOUT on a block device).
  // False when the device has no such facility or the request failed: the caller
  // then writes the zeros itself. Leaves the current position unspecified.
  virtual bool zero_range(std::uint64_t position, std::uint64_t length) = 0;

  // Writes `length` bytes at `position`: `data` bytes of `source` read from
  // `source_offset` (data is at most length), then zeros. For a file's bytes
  // in one large transfer; a disk that can write past the system's cache does
  // so. Fails when the source could not be read (the failure has its own
  // text, naming the file and why) or the write failed (a failure with only
  // the disk's reason). Leaves the current position unspecified. By default:
  // read into a buffer and written.
  virtual Outcome write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data,
                             std::uint64_t length, std::uint64_t position);

  // True when [position, position + length) is known to read as zeros
  // already (a hole of a sparse image), so that writing zeros there would
  // change nothing. False when the device cannot tell.
  virtual bool reads_as_zeros(std::uint64_t position, std::uint64_t length) {
    (void)position;
    (void)length;
    return false;
  }

  // Whether a range that must read as zeros is better read first, so that
  // only what is not zero yet is written: true on a medium where a read costs
  // less than a write and the system's zeroing request writes the zeros all
  // the same (a USB stick); false where zeros cost nothing (an image file's
  // holes, a memory disk), which then take zero_range.
  virtual bool zeros_by_reading() const { return false; }

  // Puts every byte written so far on the medium.
  virtual Outcome flush() = 0;

  // A hint that [position, position + length) is about to be written in
  // parts: a disk whose cache holds whole pages may start reading, all at
  // once, the pages those writes cover only in part, instead of one page at a
  // time as each write needs it. Nothing to do by default.
  virtual void will_write(std::uint64_t position, std::uint64_t length) {
    (void)position;
    (void)length;
  }

  // Reads `length` bytes at `position` from the medium itself, past any cache
  // of the system's, so that what the disk really holds is seen. False on a
  // failed or short read. Leaves the current position unspecified. Disks the
  // system caches nothing of (images, memory disks) read as usual.
  virtual Outcome read_uncached(std::uint64_t position, void* buffer, std::size_t length) {
    KELVORN_TRY(seek(position));
    const Result<Moved> moved = read(buffer, length);
    KELVORN_TRY(moved);
    if (moved->bytes != length) return system_failure(moved->stopped);
    return {};
  }

  // Makes the system's view of the disk's partitions match the table written
  // (the refresh after a table or a format). It need not put anything on the
  // medium: flush() does that, where the data must be there.
  virtual Outcome refresh() = 0;

  // After the last write of a run, right before the device is closed: lets go
  // of the disk (its lock and claims) and, where this device must ask the
  // system for it (a service that re-reads for the user), has the table
  // re-read once and waits for it. Nothing is transferred afterwards. Nothing
  // to do by default.
  virtual void hand_back() {}

  // A check to run once this device is closed and the system has settled: true
  // when the system shows the partitions of the table now on disk. Null where
  // the system does not partition the disk (image files, memory disks).
  virtual std::function<bool()> partitions_check() { return nullptr; }

  // Waits until the system has settled after a refresh: returns at once where
  // there is nothing to wait for (image files, memory disks); on a block device
  // waits, bounded, until the kernel's partition devices match the table on disk.
  virtual void settle() = 0;

  // Before the partition table is written: has the system let go of the disk
  // where this device must ask for it (a service that unmounts for the user).
  // Fails, with the reason, when part of the disk stays in use. Nothing to do
  // by default.
  virtual Outcome release_volumes() { return {}; }

  // The kernel's name of the whole disk ("sdb", "loop0"), or empty when the
  // disk is not a block device of this machine.
  virtual std::string kernel_name() const { return {}; }

  // What tells this disk apart from every other one a run may meet: the
  // image's path, or the disk's serial number and size. Seeds the disk
  // signature of reproducible runs; empty when nothing is known.
  virtual std::string identity() const { return kernel_name(); }

  // Takes the disk for this handle alone until the handle is closed, so that no
  // other run, partitioning tool or system prober works on it meanwhile. Fails,
  // with the reason, when the disk is in use elsewhere. Devices with nothing
  // to lock succeed.
  virtual Outcome lock_exclusive() { return {}; }

  // The disk's own table writer (the system's layout requests), or null when
  // its table is written as sectors.
  virtual TableWriter* table_writer() { return nullptr; }
  // Before the first write to the disk: unmounts what is mounted from it and
  // has the system let go of every partition of it. Fails, with the reason
  // naming the partition, when one is busy; the system's partitions are then
  // as they were. Disks the system does not partition have nothing to release.
  virtual Outcome release_partitions() { return {}; }
};

}  // namespace kelvorn
