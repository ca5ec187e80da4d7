// SPDX-License-Identifier: GPL-3.0-or-later
// Every failure of the format entry shows its message once, ends the wait
// cursor, returns false, and never touches a byte outside the partition; and
// the entry's own rules: label, UUID and mount count, BSD disklabel, end wipe,
// the fallback from the device's zeroing request to plain writes.
#include <gtest/gtest.h>

#include <cstring>

#include "job/format_entries.h"
#include "ext2/ext2_records.h"
#include "ext2/format_ext2.h"
#include "base/clock.h"
#include "base/uuid.h"
#include "tests/ext2_format/ext2_test_disk.h"
#include "tests/support/device_calls.h"

namespace kelvorn::test {
namespace {

constexpr std::uint64_t kBlock = 4096;
using Background = MemoryDevice::Background;

// No byte outside the partition differs from the background, except the table in sector 0.
void expect_only_partition_changed(PartitionedDisk& disk) {
  MemoryDevice& m = *disk.memory();
  DeviceInfo info;
  test::device_info(m, &info);
  EXPECT_EQ(m.first_changed(info.sector_size, kPartitionOffset), kPartitionOffset);
  EXPECT_EQ(m.first_changed(kPartitionOffset + disk.length(), disk.disk_size()), disk.disk_size());
  for (const DeviceRecord& w : disk.script().writes()) {
    EXPECT_GE(w.position, kPartitionOffset);
    EXPECT_LE(w.position + w.length, kPartitionOffset + disk.length());
  }
}

// Formats with a fault and checks the one message, the cursor and the result.
void expect_failure(PartitionedDisk& disk, const DiskSource& disks, const std::string& message,
                    const std::string& what, bool show_all = false) {
  SCOPED_TRACE(what);
  RecordingHost host;
  host.allow_all = show_all;
  EXPECT_FALSE(format_fixed(host, disks));
  EXPECT_EQ(host.message_texts(), std::vector<std::string>{message});
  EXPECT_EQ(host.wait_depth(), 0);
  const auto events = host.events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "wait+");
  EXPECT_EQ(events[events.size() - 2], "wait-") << "the cursor ends before the message";
  expect_only_partition_changed(disk);
}

TEST(FormatFailures, EveryEntryCheckShowsItsMessage) {
  {
    PartitionedDisk disk(600 * kBlock, 512, PartitionedDisk::Kind::Memory, Background::Pattern);
    const DiskSource none([](int, bool) { return std::unique_ptr<DiskDevice>(); });
    expect_failure(disk, none, "can't open device", "open");
  }
  {
    PartitionedDisk disk(600 * kBlock, 512, PartitionedDisk::Kind::Memory, Background::Pattern);
    disk.script().fail(DeviceOp::Info, 1);
    expect_failure(disk, disk.disks(), "can't get drive geometry", "geometry");
  }
  {
    PartitionedDisk disk(600 * kBlock, 512, PartitionedDisk::Kind::Memory, Background::Pattern);
    disk.memory()->set_removable(false);
    expect_failure(disk, disk.disks(), "Selected Disk is not a removable medium", "not removable");
    RecordingHost host;
    host.allow_all = true;
    EXPECT_TRUE(format_fixed(host, disk.disks())) << "show_all lets a fixed disk through";
  }
  {
    PartitionedDisk disk(600 * kBlock, 512, PartitionedDisk::Kind::Memory, Background::Pattern);
    disk.script().fail(DeviceOp::Read, 1);
    expect_failure(disk, disk.disks(), "can't get disk layout", "layout");
    EXPECT_TRUE(disk.script().writes().empty());
  }
  {
    PartitionedDisk disk(600 * kBlock, 512, PartitionedDisk::Kind::Memory, Background::Pattern);
    const std::pair<int, const char*> unused[] = {
        {1, "entry 1 of the table is empty (it starts at byte 0 and is 0 bytes long)"},
        {3, "entry 3 of the table is empty (it starts at byte 0 and is 0 bytes long)"},
        {24, "the table has no entry 24 (it holds 4)"},
        {-1, "the table has no entry -1 (it holds 4)"}};
    for (const auto& [entry, why] : unused) {
      RecordingHost host;
      EXPECT_FALSE(format_ext2(host, disk.disks(), 0, entry, ""));
      EXPECT_EQ(host.message_texts(), std::vector<std::string>{std::string("can't format unused partition\n") + why})
          << entry;
    }
    EXPECT_TRUE(disk.script().writes().empty());
  }
  for (std::uint64_t blocks : {20ull, 55ull, 0ull}) {
    PartitionedDisk disk(blocks * kBlock + 1024, 512, PartitionedDisk::Kind::Memory, Background::Pattern);
    expect_failure(disk, disk.disks(), "can't initialize superblock", std::to_string(blocks) + " blocks");
    EXPECT_TRUE(disk.script().writes().empty()) << "no sector of a partition too small is written";
  }
  {
    PartitionedDisk disk(600 * kBlock, 512, PartitionedDisk::Kind::Memory, Background::Pattern);
    disk.script().fail(DeviceOp::Refresh, 1);
    expect_failure(disk, disk.disks(), "can't update disk properties", "refresh");
  }
}

// Any one failed write, read or seek, wherever it falls, ends the format with
// one message; with the device's zeroing request and with the fallback writes.
TEST(FormatFailures, EveryFailedTransferShowsOneMessage) {
  for (bool zero_request : {true, false}) {
    for (DeviceOp op : {DeviceOp::Write, DeviceOp::Read, DeviceOp::Seek}) {
      int total = 0, harmless = 0;
      {
        PartitionedDisk disk(600 * kBlock, 4096, PartitionedDisk::Kind::Memory, Background::Pattern);
        disk.memory()->set_zero_range_supported(zero_request);
        RecordingHost host;
        ASSERT_TRUE(format_fixed(host, disk.disks()));
        expect_only_partition_changed(disk);
        total = disk.script().count(op);
        // The one request whose failure does no harm: the look for a disklabel in
        // the partition's first sector (its read, or the seek before that read).
        int ordinal = 0;
        const auto& records = disk.script().records();
        for (std::size_t i = 0; i < records.size(); ++i) {
          if (records[i].op == op) ++ordinal;
          const DeviceRecord& read =
              op == DeviceOp::Seek && i + 1 < records.size() ? records[i + 1] : records[i];
          if (records[i].op == op && read.op == DeviceOp::Read && read.position == kPartitionOffset &&
              read.length == 4096) {
            harmless = ordinal;
          }
        }
      }
      ASSERT_GT(total, 0);
      EXPECT_EQ(harmless > 0, op != DeviceOp::Write);
      for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE("op " + std::to_string(static_cast<int>(op)) + " #" + std::to_string(n) +
                     (zero_request ? " with zero requests" : " with zero writes"));
        PartitionedDisk disk(600 * kBlock, 4096, PartitionedDisk::Kind::Memory, Background::Pattern);
        disk.memory()->set_zero_range_supported(zero_request);
        disk.script().fail(op, n, n % 2 == 0 ? Fault::Short : Fault::Error);
        RecordingHost host;
        const bool ok = format_fixed(host, disk.disks());
        const auto messages = host.message_texts();
        EXPECT_EQ(host.wait_depth(), 0);
        expect_only_partition_changed(disk);
        if (ok) {
          EXPECT_TRUE(messages.empty());
          EXPECT_EQ(n, harmless) << "only the look for a disklabel may fail without harm";
          continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        if (op == DeviceOp::Write) {
          EXPECT_EQ(messages[0], "write error");
        } else if (n == 1) {
          EXPECT_EQ(messages[0], "can't get disk layout");
        }
      }
    }
  }
}

// A successful format writes only inside its partition, whatever the sector
// size and however the partition's length falls against the block size.
TEST(FormatEntry, WritesOnlyInsideThePartition) {
  struct {
    std::uint64_t length;
    std::uint32_t sector_size;
  } cases[] = {{600 * kBlock, 4096},
               {600 * kBlock + 1536, 512},
               {263244 * kBlock, 512},
               {40000 * kBlock + 4096, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes, sector " + std::to_string(c.sector_size));
    PartitionedDisk disk(c.length, c.sector_size, PartitionedDisk::Kind::Memory, Background::Pattern);
    RecordingHost host;
    ASSERT_TRUE(format_fixed(host, disk.disks()));
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(host.wait_depth(), 0);
    expect_only_partition_changed(disk);
  }
}

std::uint16_t le16_at(MemoryDevice& m, std::uint64_t position) {
  std::uint8_t b[2];
  m.peek(position, b, 2);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

TEST(FormatEntry, LabelUuidAndMountCount) {
  PartitionedDisk disk(600 * kBlock, 512);
  MemoryDevice& m = *disk.memory();
  const std::uint64_t super = kPartitionOffset + 1024;
  char name[16];
  struct {
    std::string label;
    const char* stored;
  } labels[] = {{"A label of twenty..", "A label of twent"},
                {"", ""},
                {"exactly16bytes!!", "exactly16bytes!!"},
                {"usb", "usb"},
                {"ABCDEFGHIJKLMNO\xC3\xA4", "ABCDEFGHIJKLMNO"}};  // a character across byte 16 stays out whole
  for (const auto& c : labels) {
    RecordingHost host;
    ASSERT_TRUE(format_fixed(host, disk.disks(), c.label));
    m.peek(super + 120, name, 16);
    char want[16] = {};
    std::memcpy(want, c.stored, std::strlen(c.stored));
    EXPECT_EQ(std::memcmp(name, want, 16), 0) << "label '" << c.label << "' (an empty one clears the last)";
  }
  struct {
    std::uint8_t last;
    std::uint16_t max_mount;
  } sums[] = {{125, 20}, {144, 39}, {126, 21}};  // byte sums 2000, 2019, 2001
  for (const auto& c : sums) {
    const UuidSource uuids = UuidSource::from([&](std::uint8_t out[16]) {
      std::memset(out, 125, 16);
      out[15] = c.last;
    });
    RecordingHost host;
    ASSERT_TRUE(format_ext2(host, disk.disks(), 0, 0, "x", {Clock(), uuids, {}}));
    std::uint8_t stored[16];
    m.peek(super + 104, stored, 16);
    EXPECT_EQ(stored[15], c.last);
    EXPECT_EQ(stored[0], 125);
    EXPECT_EQ(le16_at(m, super + 54), c.max_mount);
  }
}

// A BSD disklabel in the partition's first sector stops the format after
// sectors 2 to 7 are cleared, and sectors 0 and 1 are left as they were.
TEST(FormatEntry, BsdDisklabelIsLeftAlone) {
  for (std::uint32_t magic : {0x82564557u, 0x57455682u}) {
    PartitionedDisk disk(600 * kBlock, 512, PartitionedDisk::Kind::Memory, Background::Pattern);
    MemoryDevice& m = *disk.memory();
    std::uint8_t le[4] = {static_cast<std::uint8_t>(magic), static_cast<std::uint8_t>(magic >> 8),
                          static_cast<std::uint8_t>(magic >> 16), static_cast<std::uint8_t>(magic >> 24)};
    m.poke(kPartitionOffset + 64, le, 4);
    RecordingHost host;
    EXPECT_FALSE(format_fixed(host, disk.disks()));
    EXPECT_EQ(host.message_texts(), std::vector<std::string>{"write error"});
    std::uint8_t sector[1024];
    m.peek(kPartitionOffset, sector, sizeof sector);
    for (std::size_t i = 0; i < sizeof sector; ++i) {
      if (i < 64 || i >= 68) {
        ASSERT_EQ(sector[i], m.background_at(kPartitionOffset + i)) << i;
      }
    }
    std::uint8_t cleared[3072];
    m.peek(kPartitionOffset + 1024, cleared, sizeof cleared);
    for (std::uint8_t b : cleared) ASSERT_EQ(b, 0);
  }
}

// The end wipe: the last 16 to 31 blocks, one zeroing request, or writes of
// 8 blocks where the device has no zeroing request.
TEST(FormatEntry, EndWipeCoversTheLastBlocks) {
  struct {
    std::uint64_t blocks;
    std::uint32_t first;
    std::vector<std::uint32_t> chunks;
  } cases[] = {{262144, 262128, {8, 8}},
               {262150, 262128, {8, 8}},
               {263244, 263216, {8, 8, 8, 4}},
               {600, 576, {8, 8, 8}}};
  for (const auto& c : cases) {
    for (bool zero_request : {true, false}) {
      SCOPED_TRACE(std::to_string(c.blocks) + (zero_request ? " request" : " writes"));
      PartitionedDisk disk(c.blocks * kBlock, 512);
      disk.memory()->set_zero_range_supported(zero_request);
      RecordingHost host;
      ASSERT_TRUE(format_fixed(host, disk.disks()));
      const std::uint64_t at = kPartitionOffset + std::uint64_t{c.first} * kBlock;
      std::vector<DeviceRecord> found;
      for (const DeviceRecord& w : disk.script().writes()) {
        if (w.position >= at && w.position < kPartitionOffset + c.blocks * kBlock) found.push_back(w);
      }
      std::uint32_t total = 0;
      for (std::uint32_t n : c.chunks) total += n;
      if (zero_request) {
        ASSERT_GE(found.size(), 1u);
        EXPECT_EQ(found[0].op, DeviceOp::ZeroRange);
        EXPECT_EQ(found[0].position, at);
        EXPECT_EQ(found[0].length, total * kBlock);
      } else {
        // The failed zeroing request is recorded too; the writes follow it.
        std::vector<std::uint32_t> chunks;
        std::uint64_t next = at;
        for (const DeviceRecord& w : found) {
          if (w.op != DeviceOp::Write || w.position != next) continue;
          chunks.push_back(static_cast<std::uint32_t>(w.length / kBlock));
          next += w.length;
        }
        EXPECT_EQ(chunks, c.chunks);
      }
    }
  }
}

// Zeroing by request and by writes leaves the same bytes, and a second format
// of the same disk gives the same bytes as the first (fixed clock and UUID).
TEST(FormatEntry, SameBytesWithOrWithoutZeroRequests) {
  const std::uint64_t length = 40000 * kBlock;
  PartitionedDisk by_request(length, 512, PartitionedDisk::Kind::Memory, Background::Pattern);
  RecordingHost host;
  ASSERT_TRUE(format_fixed(host, by_request.disks()));
  PartitionedDisk by_writes(length, 512, PartitionedDisk::Kind::Memory, Background::Pattern);
  by_writes.memory()->set_zero_range_supported(false);
  ASSERT_TRUE(format_fixed(host, by_writes.disks()));
  EXPECT_GT(by_writes.script().count(DeviceOp::Write), by_request.script().count(DeviceOp::Write) + 100);
  std::vector<std::uint8_t> a(1 << 20), b(1 << 20);
  for (std::uint64_t at = 0; at < by_request.disk_size(); at += a.size()) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(a.size(), by_request.disk_size() - at));
    by_request.memory()->peek(at, a.data(), n);
    by_writes.memory()->peek(at, b.data(), n);
    ASSERT_EQ(std::memcmp(a.data(), b.data(), n), 0) << "first difference in the MiB at " << at;
  }
}

}  // namespace
}  // namespace kelvorn::test
