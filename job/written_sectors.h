// SPDX-License-Identifier: GPL-3.0-or-later
// What a run wrote to the sectors that prove its work: the table sectors, each
// partition's first sectors (FAT32 boot sector and FSInfo, the ext2
// superblock) and a sample of every file system's metadata
// (watched_metadata.h). A device wrapper notes every write that reaches them,
// so that after the disk is handed back they can be read from the medium, past
// the stick's own cache, and compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "table/partition_layout.h"
#include "base/disk_device.h"
#include "job/cache_push_out.h"
#include "job/deferred_zeros.h"

namespace kelvorn {

class WrittenSectors {
 public:
  // Starts noting the writes to [offset, offset + length).
  void watch(std::uint64_t offset, std::uint64_t length);
  // Watches the table's own sectors from 0 on (the MBR; the protective MBR and
  // the GPT header) and, for every entry of the layout, the partition's first
  // bytes: its boot sector and the sector after it, and the first 2048 bytes
  // (an ext2 superblock); the link entries' first sector (an EBR).
  void watch_layout(const PartitionLayout& layout, std::uint32_t sector_size);

  // Whether [position, position + length) reaches a watched range.
  bool watches(std::uint64_t position, std::uint64_t length) const;

  void note_write(std::uint64_t position, const void* data, std::size_t length);
  void note_zeros(std::uint64_t position, std::uint64_t length);
  // The run's writes are over: later writes (the cache push-out's) are not noted.
  void seal() { sealed_ = true; }

  // The zeros the run owes, written last as the push-out before the read-back
  // (see deferred_zeros.h).
  DeferredZeros& owed_zeros() { return owed_zeros_; }

  // Reads every watched range from the medium and compares the bytes written.
  // Empty when all match; otherwise what differs ("sector 2048 reads back
  // other than written") or the device's reason when a read failed.
  std::string compare_with(DiskDevice& device, std::uint32_t sector_size) const;

 private:
  struct Range {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
    std::vector<bool> written;
  };
  void note(std::uint64_t position, const std::uint8_t* data, std::uint64_t length);
  // The watched ranges (start, end), ascending and joined, with the zeros the
  // run settled: what the push-out before the read-back leaves alone.
  PushOutSkips push_out_skips() const;
  friend std::string verify_written(DiskDevice&, int, std::uint32_t, std::uint64_t, WrittenSectors&);

  std::vector<Range> ranges_;
  bool sealed_ = false;
  DeferredZeros owed_zeros_;
};

// The run's disk wrapped so that its writes are noted in `sectors`, which must
// outlive the wrapper. Every other request passes through unchanged.
std::unique_ptr<DiskDevice> noting_writes(std::unique_ptr<DiskDevice> device, WrittenSectors& sectors);

// After the run: seals `sectors`, pushes the stick's cache out on a block
// device and reads the run's watched sectors from the medium. The push-out is
// the zeros the run owes (settled now if they are not yet), and as many of the
// disk's first bytes as they fall short of kVerifyPushOut, rewritten as they
// are (see cache_push_out.h); neither writes a watched sector, so that each
// has a whole push-out written after it. Empty when they hold what was
// written; otherwise "can't verify Disk N" and, on the next line, what differs
// or why they could not be read.
std::string verify_written(DiskDevice& device, int drive_number, std::uint32_t sector_size, std::uint64_t disk_size,
                           WrittenSectors& sectors);

}  // namespace kelvorn
