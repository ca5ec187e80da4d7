// SPDX-License-Identifier: GPL-3.0-or-later
// The FAT32 format entry on memory disks: what it writes and where, in which
// order, and how each failure is reported without success and, before the
// write step, without writing anything.
#include "job/format_entries.h"
#include "fat32/format_fat32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "fat32/fat_formatter.h"
#include "base/clock.h"
#include "base/le.h"
#include "tests/support/memory_device.h"
#include "tests/support/primary_table.h"
#include "tests/support/recording_host.h"
#include "tests/support/served_disk.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;
constexpr std::int64_t kMoment = 1265553010;  // 2010-02-07 14:30:10 UTC

std::vector<std::uint8_t> peek(const MemoryDevice& device, std::uint64_t position, std::size_t length) {
  std::vector<std::uint8_t> out(length);
  device.peek(position, out.data(), length);
  return out;
}

class FormatFat32 : public ::testing::Test {
 protected:
  // A pattern-background disk with the given primary partitions.
  void make_disk(std::uint64_t size, const std::vector<PrimaryPartition>& parts) {
    script_ = FaultScript{};
    host_ = std::make_unique<test::RecordingHost>();
    device_ = std::make_unique<MemoryDevice>(size, 512, true, MemoryDevice::Background::Pattern);
    ASSERT_TRUE(write_primary_table(*device_, parts));
    disks_ = test::served_disk(*device_, script_);
  }
  bool format(int entry, const std::string& label, std::int64_t moment = kMoment) {
    return format_fat32(*host_, disks_, 0, entry, label, {Clock::fixed_at(moment), UuidSource(), {}});
  }

  std::unique_ptr<MemoryDevice> device_;
  FaultScript script_;
  DiskSource disks_;
  std::unique_ptr<test::RecordingHost> host_ = std::make_unique<test::RecordingHost>();
};

TEST_F(FormatFat32, WritesTheSystemAreaAndRootClusterOfOneGiBInOrder) {
  const std::uint64_t at = 1 * MiB, length = 1 * GiB + 512, disk = at + length + 1 * MiB;
  make_disk(disk, {{at, length}});
  ASSERT_TRUE(format(0, "DATA"));
  EXPECT_TRUE(host_->messages().empty());
  EXPECT_EQ(host_->events(), (std::vector<std::string>{"wait+", "wait-"}));
  EXPECT_EQ(script_.count(DeviceOp::Read), 1) << "the MBR for the layout, and nothing of the partition";
  EXPECT_EQ(script_.count(DeviceOp::Refresh), 1);

  // (zeroing request?, position, length) of every write and zeroing request, in order.
  std::vector<std::tuple<bool, std::uint64_t, std::uint64_t>> expected;
  for (int s = 0; s < 32; ++s) expected.push_back({false, at + 512 * s, 512});
  const std::uint64_t fat_bytes = 2044 * 512;
  expected.push_back({false, at + 512, 512});  // FSInfo
  // Each FAT's used sector is written; its zero tail goes as one zeroing request.
  for (std::uint64_t fat : {at + 32 * 512, at + 32 * 512 + fat_bytes}) {
    expected.push_back({false, fat, 512});
    expected.push_back({true, fat + 512, fat_bytes - 512});
  }
  expected.push_back({false, at + 4120 * 512, 8 * 512});
  // The backup boot sector and the boot sector last: the volume is one only once all else is written.
  for (std::uint64_t sector : {6, 0}) expected.push_back({false, at + 512 * sector, 512});
  std::vector<std::tuple<bool, std::uint64_t, std::uint64_t>> writes;
  for (const DeviceRecord& w : script_.writes()) writes.push_back({w.op == DeviceOp::ZeroRange, w.position, w.length});
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(peek(*device_, at + 33 * 512, fat_bytes - 512), std::vector<std::uint8_t>(fat_bytes - 512, 0));

  // Sectors 0 to 4127 of the partition, as laid out; nothing else changed.
  const auto boot = peek(*device_, at, 512);
  EXPECT_EQ(boot[510], 0x55);
  EXPECT_EQ(load_le32(boot.data() + 0x24), 2044u);
  EXPECT_EQ(peek(*device_, at + 6 * 512, 512), boot) << "backup boot sector";
  EXPECT_EQ(load_le32(peek(*device_, at + 512, 512).data()), 0x41615252u) << "FSInfo";
  for (int s : {2, 3, 4, 5, 7, 8, 31}) {
    EXPECT_EQ(peek(*device_, at + 512 * s, 512), std::vector<std::uint8_t>(512, 0)) << "sector " << s;
  }
  EXPECT_EQ(peek(*device_, at + 32 * 512, fat_bytes), peek(*device_, at + 32 * 512 + fat_bytes, fat_bytes));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(peek(*device_, at + 4120 * 512, 11).data()), 11),
            "DATA       ");
  EXPECT_EQ(device_->first_changed(512, at), at) << "between the table and the partition";
  const std::uint64_t written_end = at + 4128 * 512;
  EXPECT_EQ(device_->first_changed(written_end, disk), disk) << "after the root cluster";
}

// A disk that refuses the zeroing request gets the FAT's zero tail written: the same bytes.
TEST_F(FormatFat32, FatTailIsWrittenWhereTheDiskCannotZero) {
  const std::uint64_t at = 1 * MiB, length = 1 * GiB + 512, disk = at + length + 1 * MiB;
  const std::uint64_t fat_bytes = 2044 * 512;
  make_disk(disk, {{at, length}});
  script_.fail_from(DeviceOp::ZeroRange, 1);
  ASSERT_TRUE(format(0, "DATA"));
  std::vector<std::tuple<bool, std::uint64_t, std::uint64_t>> fat_writes;
  for (const DeviceRecord& w : script_.writes()) {
    if (w.position >= at + 32 * 512 && w.position < at + 4120 * 512) {
      fat_writes.push_back({w.op == DeviceOp::ZeroRange, w.position, w.length});
    }
  }
  // Each refused request (not recorded) is followed by the tail's write.
  const std::vector<std::tuple<bool, std::uint64_t, std::uint64_t>> expected = {
      {false, at + 32 * 512, 512}, {false, at + 33 * 512, fat_bytes - 512},
      {false, at + 32 * 512 + fat_bytes, 512}, {false, at + 33 * 512 + fat_bytes, fat_bytes - 512}};
  EXPECT_EQ(script_.count(DeviceOp::ZeroRange), 2);
  EXPECT_EQ(fat_writes, expected);
  EXPECT_EQ(peek(*device_, at + 33 * 512, fat_bytes - 512), std::vector<std::uint8_t>(fat_bytes - 512, 0));
  EXPECT_EQ(peek(*device_, at + 32 * 512, fat_bytes), peek(*device_, at + 32 * 512 + fat_bytes, fat_bytes));
  EXPECT_EQ(device_->first_changed(at + 4128 * 512, disk), disk) << "after the root cluster";
}

TEST_F(FormatFat32, FixedDiskNeedsShowAll) {
  make_disk(4 * MiB, {{1 * MiB, 2 * MiB}});
  device_->set_removable(false);
  EXPECT_FALSE(format(0, "x"));
  EXPECT_EQ(host_->message_texts(), std::vector<std::string>{"Selected Disk is not a removable medium"});
  EXPECT_EQ(script_.count(DeviceOp::Write), 0);
  host_->allow_all = true;
  EXPECT_TRUE(format(0, "x"));
  EXPECT_EQ(host_->messages().size(), 1u);
  EXPECT_EQ(load_le16(peek(*device_, 1 * MiB + 510, 2).data()), 0xAA55);
}

// Every failure before the write step: its message after the wait cursor ends,
// no success, no write and no refresh.
TEST_F(FormatFat32, FailuresBeforeTheWriteStepWriteNothing) {
  struct Case {
    const char* message;
    int entry;
    std::function<void(FaultScript&, MemoryDevice&)> arrange;
  } cases[] = {
      {"can't get drive geometry", 0, [](FaultScript& s, MemoryDevice&) { s.fail(DeviceOp::Info, 1); }},
      {"Selected Disk is not a removable medium", 0,
       [](FaultScript&, MemoryDevice& d) { d.set_removable(false); }},
      {"can't get disk layout", 0, [](FaultScript& s, MemoryDevice&) { s.fail(DeviceOp::Read, 1); }},
      {"can't get disk layout", 0,
       [](FaultScript& s, MemoryDevice&) { s.fail(DeviceOp::Read, 1, Fault::Short); }},
      {"can't format unused partition\nentry 1 of the table is empty (it starts at byte 0 and is 0 bytes long)", 1,
       nullptr},
      {"can't format unused partition\nentry 2 of the table is shorter than 1 KiB (it starts at byte 2097152 and is "
       "512 bytes long)",
       2, nullptr},
      {"can't format unused partition\nthe table has no entry 4 (it holds 4)", 4, nullptr},  // past the layout's entries
      {"can't format unused partition\nthe table has no entry 24 (it holds 4)", 24, nullptr},  // past the layout buffer
      {"can't format unused partition\nthe table has no entry -1 (it holds 4)", -1, nullptr},
      {"Format Error 2", 3, nullptr},  // 48 KiB: too small
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + ", entry " + std::to_string(c.entry));
    make_disk(4 * MiB, {{1 * MiB, 1 * MiB}, {0, 0}, {2 * MiB, 512}, {3 * MiB, 48 * KiB}});
    if (c.arrange) c.arrange(script_, *device_);
    EXPECT_FALSE(format(c.entry, "DATA"));
    EXPECT_EQ(host_->events(),
              (std::vector<std::string>{"wait+", "wait-", std::string("message:") + c.message}));
    EXPECT_EQ(script_.count(DeviceOp::Write) + script_.count(DeviceOp::ZeroRange), 0);
    EXPECT_EQ(script_.count(DeviceOp::Refresh), 0);
    EXPECT_EQ(device_->first_changed(512, 4 * MiB), 4 * MiB);
  }
  // The smallest partition that formats, and the two below it that cannot.
  for (std::uint64_t length : {17 * KiB, 48 * KiB, 49 * KiB}) {
    SCOPED_TRACE(std::to_string(length / KiB) + " KiB");
    make_disk(2 * MiB, {{1 * MiB, length}});
    const bool formats = length == 49 * KiB;
    EXPECT_EQ(format(0, "DATA"), formats);
    EXPECT_EQ(host_->message_texts(),
              formats ? std::vector<std::string>{} : std::vector<std::string>{"Format Error 2"});
    EXPECT_EQ(device_->first_changed(512, 2 * MiB), formats ? 1 * MiB : 2 * MiB);
    if (formats) {
      EXPECT_EQ(device_->first_changed(1 * MiB + 35 * 512, 2 * MiB), 2 * MiB) << "sectors 0 to 34 only";
    }
  }
}

TEST_F(FormatFat32, NoDevice) {
  disks_ = DiskSource([](int, bool) { return std::unique_ptr<DiskDevice>(); });
  EXPECT_FALSE(format(0, "DATA"));
  EXPECT_EQ(host_->events(), (std::vector<std::string>{"wait+", "wait-", "message:can't open device"}));
}

// A failed or short write, or a failed positioning, ends the write step at once
// with "Format Error 3": no later write, no refresh, nothing outside the partition.
TEST_F(FormatFat32, WriteStepFailuresEndAtOnce) {
  constexpr int kWrites = 38, kSeeks = 5;  // 32 + 3 sectors, 2 FATs, root; 5 positionings
  const std::uint64_t at = 1 * MiB, length = 8 * MiB;
  // A whole format makes exactly these requests; the layout read positions the disk too.
  make_disk(at + length + 1 * MiB, {{at, length}});
  ASSERT_TRUE(format(0, "DATA"));
  ASSERT_EQ(script_.count(DeviceOp::Write), kWrites);
  const int table_seeks = script_.count(DeviceOp::Seek) - kSeeks;
  ASSERT_GE(table_seeks, 1);

  struct Case {
    DeviceOp op;
    int nth;
    Fault fault;
  };
  std::vector<Case> cases;
  for (int n = 1; n <= kWrites; ++n) {
    cases.push_back({DeviceOp::Write, n, Fault::Error});
    cases.push_back({DeviceOp::Write, n, Fault::Short});
  }
  for (int n = 1; n <= kSeeks; ++n) cases.push_back({DeviceOp::Seek, table_seeks + n, Fault::Error});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op == DeviceOp::Write ? "write " : "seek ") + std::to_string(c.nth) +
                 (c.fault == Fault::Short ? " short" : ""));
    make_disk(at + length + 1 * MiB, {{at, length}});
    script_.fail(c.op, c.nth, c.fault);
    EXPECT_FALSE(format(0, "DATA"));
    EXPECT_EQ(host_->message_texts(), std::vector<std::string>{"Format Error 3"});
    EXPECT_EQ(script_.count(c.op), c.nth) << "no request after the failed one";
    EXPECT_EQ(script_.count(DeviceOp::Refresh), 0);
    for (const DeviceRecord& w : script_.writes()) {
      EXPECT_GE(w.position, at);
      EXPECT_LE(w.position + w.length, at + length);
    }
    EXPECT_EQ(device_->first_changed(512, at), at);
    EXPECT_EQ(device_->first_changed(at + length, at + length + 1 * MiB), at + length + 1 * MiB);
  }
}

// A refresh that fails comes after the file system is complete on disk.
TEST_F(FormatFat32, FailedRefreshAfterACompleteFileSystem) {
  const std::uint64_t at = 1 * MiB, length = 8 * MiB;
  make_disk(at + length, {{at, length}});
  ASSERT_TRUE(format(0, "DATA"));
  const auto reference = peek(*device_, at, length);

  make_disk(at + length, {{at, length}});
  script_.fail(DeviceOp::Refresh, 1);
  EXPECT_FALSE(format(0, "DATA"));
  EXPECT_EQ(host_->message_texts(), std::vector<std::string>{"can't update disk properties"});
  EXPECT_EQ(peek(*device_, at, length), reference);
}

// Two partitions within the same second get different volume ids, told apart
// by their start sectors; formatting one leaves the other alone; formatting
// again with the same label changes only the volume id and the label's
// timestamps, and keeps the data area.
TEST_F(FormatFat32, TwoPartitionsAndAReformat) {
  const std::uint64_t first = 1 * MiB, second = 3 * MiB, length = 2 * MiB;
  make_disk(6 * MiB, {{first, length}, {second, length}});
  ASSERT_TRUE(format(0, "ONE"));
  const auto first_before = peek(*device_, first, length);
  ASSERT_TRUE(format(1, "TWO"));
  EXPECT_EQ(peek(*device_, first, length), first_before);
  EXPECT_EQ(load_le32(peek(*device_, first + 0x43, 4).data()), fat_volume_id({kMoment, 0}, first / 512));
  EXPECT_EQ(load_le32(peek(*device_, second + 0x43, 4).data()), fat_volume_id({kMoment, 0}, second / 512));
  EXPECT_NE(fat_volume_id({kMoment, 0}, first / 512), fat_volume_id({kMoment, 0}, second / 512));

  const std::uint64_t data_sector = first + length - 512;
  const std::vector<std::uint8_t> data(512, 0x5A);
  device_->poke(data_sector, data.data(), data.size());
  ASSERT_TRUE(format(0, "ONE", kMoment + 86400 + 3661));
  const auto first_after = peek(*device_, first, length);
  EXPECT_EQ(peek(*device_, data_sector, 512), data) << "data area untouched";
  const std::uint64_t root_at = (32 + 2 * std::uint64_t{load_le32(first_after.data() + 0x24)}) * 512;
  std::vector<std::uint64_t> differing;
  for (std::uint64_t i = 0; i + 512 < length; ++i) {
    if (first_after[i] != first_before[i]) differing.push_back(i);
  }
  std::vector<std::uint64_t> allowed;
  for (std::uint64_t boot : {0, 6 * 512}) {
    for (int k = 0; k < 4; ++k) allowed.push_back(boot + 0x43 + k);
  }
  for (int field : {0x0E, 0x10, 0x12, 0x16, 0x18}) {
    allowed.push_back(root_at + field);
    allowed.push_back(root_at + field + 1);
  }
  for (std::uint64_t i : differing) {
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), i), allowed.end()) << "byte " << i << " changed";
  }
  EXPECT_GE(differing.size(), 4u) << "the volume id did change";
}

}  // namespace
}  // namespace kelvorn
