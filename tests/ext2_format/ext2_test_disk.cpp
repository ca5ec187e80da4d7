// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/format_entries.h"
#include "tests/ext2_format/ext2_test_disk.h"

#include <regex>
#include <sstream>

#include "ext2/format_ext2.h"
#include "ext2/group_tables.h"
#include "ext2/superblock.h"
#include "disk/disk.h"
#include "tests/support/primary_table.h"
#include "base/clock.h"
#include "os/image_device.h"
#include "base/uuid.h"

namespace kelvorn::test {

// Builds the disks and file systems the ext2 tests run on, and reads a formatted one back through
// dumpe2fs. A PartitionedDisk writes its one-entry table first and then serves its device as drive
// 0, so a format started through disks() finds that table. format_fixed runs such a format with a
// constant clock and UUID, which makes the result repeatable. MemoryFs goes round the table and
// the format entry and prepares the writer's own structures.
bool write_one_partition_table(DiskDevice& device, std::uint64_t length) {
  return write_primary_table(device, {{kPartitionOffset, length, kMbrTypeLinux}});
}

PartitionedDisk::PartitionedDisk(std::uint64_t partition_length, std::uint32_t sector_size, Kind kind,
                                 MemoryDevice::Background background)
    : length_(partition_length), disk_size_(kPartitionOffset + partition_length + kDiskTail) {
  if (kind == Kind::Image) {
    image_ = std::make_unique<TempImage>(disk_size_, "ext2");
    device_ = ImageDevice::open(image_->path(), true, sector_size).value_or(nullptr);
  } else {
    auto memory = std::make_unique<MemoryDevice>(disk_size_, sector_size, true, background);
    memory_ = memory.get();
    device_ = std::move(memory);
  }
  if (device_ && !write_one_partition_table(*device_, partition_length)) device_.reset();
  // The lambda holds this, so the source must not be used after the object is gone. If the table
  // could not be written, device_ is null and drive 0 fails to open.
  disks_ = DiskSource([this](int n, bool) -> std::unique_ptr<DiskDevice> {
    if (n != 0 || !device_) return nullptr;
    return std::make_unique<FaultDevice>(*device_, script_);
  });
}

std::string PartitionedDisk::checker_name() const {
  // Needs Kind::Image, since a memory disk has no image_.
  return image_->path() + "?offset=" + std::to_string(kPartitionOffset);
}

bool format_fixed(RecordingHost& host, const DiskSource& disks, const std::string& label) {
  const UuidSource uuids = UuidSource::from([](std::uint8_t out[16]) {
    // Gives 11, 22 and so on up to FF, then 0x110 cut to 10. The next two lines set the version
    // and variant bits: byte 6 turns from 77 to 47, byte 8 stays 99.
    for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(0x11 * (i + 1));
    out[6] = 0x40 | (out[6] & 0x0F);
    out[8] = 0x80 | (out[8] & 0x3F);
  });
  return format_ext2(host, disks, 0, 0, label, {Clock::fixed_at(kFixedTime), uuids, {}});
}

DumpFacts dumpe2fs(const std::string& name) {
  DumpFacts facts;
  CommandResult r = run_command({"dumpe2fs", name});
  facts.exit_code = r.exit_code;
  facts.text = r.output;
  std::istringstream lines(r.output);
  std::string line;
  static const std::regex field(R"(^([A-Za-z][A-Za-z #/]*):\s+(.*)$)");
  static const std::regex backup(R"(Backup superblock at (\d+))");
  static const std::regex group(R"(^Group \d+:)");
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, backup)) facts.backups.push_back(std::stoull(m[1]));
    if (std::regex_search(line, group)) ++facts.groups;
    // Header fields come before the first group. The counter above has already moved on a "Group
    // 0:" line, so neither that line nor later ones can overwrite a field.
    if (facts.groups == 0 && std::regex_match(line, m, field)) facts.fields[m[1]] = m[2];
  }
  return facts;
}

MemoryFs::MemoryFs(std::uint32_t blocks, std::uint32_t sector_size, std::uint32_t log_block_size) {
  const std::uint64_t length = std::uint64_t{blocks} << (10 + log_block_size);
  disk = std::make_unique<MemoryDevice>(kPartitionOffset + length + kDiskTail, sector_size);
  faulty = std::make_unique<FaultDevice>(*disk, script);
  fs.super = &image;
  fs.geometry.Geometry.BytesPerSector = sector_size;
  fs.partition_length = length;
  ext2_attach(fs, *faulty, kPartitionOffset);
  preset_superblock(fs, log_block_size);
  // Tables are placed only after the superblock is made, so a test must check ready before using
  // fs.
  ready = init_superblock(fs) && alloc_tables(fs);
}

MemoryFs::~MemoryFs() { release_tables(fs); }

}  // namespace kelvorn::test
