// SPDX-License-Identifier: GPL-3.0-or-later
// Test disks for the ext2 writer: a disk (memory or sparse image file) with a
// table of one ext2 partition of an exact size, reachable as drive 0 through a
// fault-injecting wrapper; an in-memory file system ready for the writer's
// steps; and the checkers' view of a formatted partition.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ext2/ext2_fs.h"
#include "os/disk_namespace.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/support/recording_host.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {

constexpr std::uint64_t kPartitionOffset = 1 << 20;  // 1 MiB, every sector size divides it
constexpr std::uint64_t kDiskTail = 1 << 20;         // room after the partition
constexpr std::int64_t kFixedTime = 1767225600;      // 2026-01-01 00:00 UTC

// Writes a fresh MBR with one ext2 partition (entry 0) at kPartitionOffset.
bool write_one_partition_table(DiskDevice& device, std::uint64_t length);

// A disk of one ext2 partition: drive 0 while the object lives, every opener
// getting a FaultDevice over the same disk and script.
class PartitionedDisk {
 public:
  enum class Kind { Memory, Image };
  PartitionedDisk(std::uint64_t partition_length, std::uint32_t sector_size, Kind kind = Kind::Memory,
                  MemoryDevice::Background background = MemoryDevice::Background::Zero);

  DiskDevice& device() { return *device_; }
  MemoryDevice* memory() { return memory_; }
  FaultScript& script() { return script_; }
  std::uint64_t disk_size() const { return disk_size_; }
  std::uint64_t length() const { return length_; }
  // "path?offset=N": the partition inside the image, as the e2fsprogs tools open it.
  std::string checker_name() const;
  const std::string& image_path() const { return image_->path(); }
  // Drive 0 names the disk (through a FaultDevice), while it is there.
  const DiskSource& disks() const { return disks_; }

 private:
  std::uint64_t length_, disk_size_;
  std::unique_ptr<TempImage> image_;
  std::unique_ptr<DiskDevice> device_;
  MemoryDevice* memory_ = nullptr;
  FaultScript script_;
  DiskSource disks_;
};

// Formats entry 0 of drive 0 of `disks` with a fixed clock and UUID.
bool format_fixed(RecordingHost& host, const DiskSource& disks, const std::string& label = "KELVORN");

// "Key: value" lines of dumpe2fs -h and the "Backup superblock at N" places of dumpe2fs.
struct DumpFacts {
  int exit_code = -1;
  std::map<std::string, std::string> fields;
  std::vector<std::uint64_t> backups;
  int groups = 0;
  std::string text;
};
DumpFacts dumpe2fs(const std::string& name);

// A file system in memory, with its geometry made and tables placed, over a
// zero memory disk whose partition starts at kPartitionOffset.
struct MemoryFs {
  explicit MemoryFs(std::uint32_t blocks, std::uint32_t sector_size = 512, std::uint32_t log_block_size = 2);
  ~MemoryFs();
  std::unique_ptr<MemoryDevice> disk;
  std::unique_ptr<FaultDevice> faulty;
  FaultScript script;
  Ext2SuperBlock image{};
  Ext2Fs fs;
  bool ready = false;
};

}  // namespace kelvorn::test
