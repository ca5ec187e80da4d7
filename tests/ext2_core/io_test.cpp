// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-granular transfers on disks of 512- and 4096-byte sectors: which
// sectors move, that nothing else changes, and that every failed or short
// request fails the transfer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ext2_test_fs.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"

namespace kelvorn::test {
namespace {

// A multiple of both sector sizes, so an offset that is sector-aligned in the partition is also
// sector-aligned on the disk.
constexpr std::uint64_t kWindow = 1024 * 1024;        // the partition starts 1 MiB into the disk
constexpr std::uint64_t kPartition = 4 * 1024 * 1024;  // and is 4 MiB long
// The extra 1 MiB behind the partition gives a write that runs past its end somewhere to land,
// where unchanged_outside() can see it.
constexpr std::uint64_t kDisk = kWindow + kPartition + kWindow;

// A pattern-background disk with a partition window, behind a fault device.
class IoTest : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  // Only the partition length and the device are set up: these tests move bytes and need no
  // superblock or bitmaps. The fault device sits between ext2 code and disk_, so script_ records
  // each request.
  void SetUp() override {
    sector_ = GetParam();
    disk_ = std::make_unique<MemoryDevice>(kDisk, sector_, true, MemoryDevice::Background::Pattern);
    faults_ = std::make_unique<FaultDevice>(*disk_, script_);
    t_.fs.partition_length = kPartition;
    t_.attach(*faults_, sector_, kWindow);
  }

  // Peeks at disk_ directly, behind the fault device, so checking the contents adds nothing to the
  // recorded requests and cannot hit a scripted fault.
  std::vector<std::uint8_t> disk_bytes(std::uint64_t partition_offset, std::size_t length) const {
    std::vector<std::uint8_t> out(length);
    disk_->peek(kWindow + partition_offset, out.data(), length);
    return out;
  }
  // The expected bytes come from the pattern at the absolute disk position, not from a read, so
  // they stay the original ones even after a write.
  std::vector<std::uint8_t> background(std::uint64_t partition_offset, std::size_t length) const {
    std::vector<std::uint8_t> out(length);
    for (std::size_t i = 0; i < length; ++i) out[i] = disk_->background_at(kWindow + partition_offset + i);
    return out;
  }
  // True when no byte of the disk outside [begin, end) of the partition differs from the background.
  bool unchanged_outside(std::uint64_t begin, std::uint64_t end) const {
    // first_changed() gives back the end of its range when nothing in it differs. An empty range
    // such as (0, 0) therefore checks the whole disk.
    return disk_->first_changed(0, kWindow + begin) == kWindow + begin &&
           disk_->first_changed(kWindow + end, kDisk) == kDisk;
  }
  int count(DeviceOp op) const { return script_.count(op); }

  std::uint32_t sector_ = 512;
  TestFs t_;
  std::unique_ptr<MemoryDevice> disk_;
  // Declared before faults_, which is built on it, so the fault device is destroyed first.
  FaultScript script_;
  std::unique_ptr<FaultDevice> faults_;
};

TEST_P(IoTest, KilobyteWriteAtKilobyte) {
  std::vector<std::uint8_t> data(1024, 0xA5);
  ASSERT_TRUE(ext2_write(t_.fs, 1024, 1024, data.data()));
  const auto& records = script_.records();
  if (sector_ == 512) {
    // Whole sectors at a sector boundary: the fast path, nothing read.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(count(DeviceOp::Read), 0);
    EXPECT_EQ(records[0].op, DeviceOp::Seek);
    EXPECT_EQ(records[0].position, kWindow + 1024);
    EXPECT_EQ(records[1].op, DeviceOp::Write);
    EXPECT_EQ(records[1].length, 1024u);
  } else {
    // Read-modify-write of 8192 bytes from partition offset 0.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].op, DeviceOp::Seek);
    EXPECT_EQ(records[0].position, kWindow);
    EXPECT_EQ(records[1].op, DeviceOp::Read);
    // With 4096-byte sectors the head of 1024 rounds up to 4096 and the length of 1024 to another
    // 4096, so two sectors move although the range lies inside the first.
    EXPECT_EQ(records[1].length, 8192u);
    // The read moved the device position on, so the write needs its own seek back to the same
    // start.
    EXPECT_EQ(records[2].op, DeviceOp::Seek);
    EXPECT_EQ(records[2].position, kWindow);
    EXPECT_EQ(records[3].op, DeviceOp::Write);
    EXPECT_EQ(records[3].length, 8192u);
  }
  EXPECT_EQ(disk_bytes(1024, 1024), data);
  // In the 4096 case 8192 bytes were written, so this shows that the other 7168 went back exactly
  // as they were read.
  EXPECT_TRUE(unchanged_outside(1024, 2048));
}

TEST_P(IoTest, SmallReadInsideASector) {
  std::vector<std::uint8_t> got(100);
  ASSERT_TRUE(ext2_read(t_.fs, 100, 100, got.data()));
  EXPECT_EQ(got, background(100, 100));
  ASSERT_EQ(count(DeviceOp::Read), 1);
  // The head rounded up plus the length rounded up: one sector more than the covering run.
  EXPECT_EQ(script_.records()[1].length, 2u * sector_);
  EXPECT_EQ(script_.records()[0].position, kWindow);
}

// The seed is fixed, so every run uses the same ranges and a failure can be repeated.
TEST_P(IoTest, RandomRangesMatchAModel) {
  std::vector<std::uint8_t> model = background(0, kPartition);
  std::mt19937 rng(42);
  for (int round = 0; round < 300; ++round) {
    const std::uint32_t length = rng() % 20000;
    // The + 1 lets a range end exactly at the end of the partition, and no range can run past it.
    const std::uint64_t offset = rng() % (kPartition - length + 1);
    std::vector<std::uint8_t> data(length);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    ASSERT_TRUE(ext2_write(t_.fs, offset, length, data.data())) << offset << "+" << length;
    std::memcpy(model.data() + offset, data.data(), length);
    std::vector<std::uint8_t> back(length);
    ASSERT_TRUE(ext2_read(t_.fs, offset, length, back.data()));
    ASSERT_EQ(back, data);
  }
  // Reading back each round sees only the range just written. Comparing the whole partition at the
  // end also catches a write that damaged bytes outside its own range.
  EXPECT_EQ(disk_bytes(0, kPartition), model);
  EXPECT_TRUE(unchanged_outside(0, kPartition));
}

TEST_P(IoTest, ShortOrFailedReadFailsWithoutWriting) {
  struct Case {
    const char* name;
    DeviceOp op;
    Fault fault;
  };
  const Case cases[] = {{"short read", DeviceOp::Read, Fault::Short},
                        {"failed read", DeviceOp::Read, Fault::Error},
                        {"failed seek", DeviceOp::Seek, Fault::Error}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new script and device for each case start the counts at zero and carry no fault over. The
    // device ends with the iteration, so t_ must be reattached before any transfer after the loop.
    FaultScript script;
    FaultDevice device(*disk_, script);
    t_.reattach(device);
    // The fault has to last, because the read and the write below must both meet it.
    script.fail_from(c.op, 1, c.fault);
    std::vector<std::uint8_t> buffer(300, 0x11);
    EXPECT_FALSE(ext2_read(t_.fs, 700, 300, buffer.data()));
    EXPECT_FALSE(ext2_write(t_.fs, 700, 300, buffer.data()));  // not sector-aligned: must read first
    EXPECT_EQ(script.count(DeviceOp::Write), 0);
  }
  EXPECT_TRUE(unchanged_outside(0, 0));
}

TEST_P(IoTest, ShortOrFailedWriteFails) {
  std::vector<std::uint8_t> block(kBlock, 0x22);
  // The first range is aligned for both sector sizes and is written directly. The second lies
  // inside one sector, so its sector is read before the write that fails.
  const std::pair<std::uint64_t, std::uint32_t> ranges[] = {{kBlock, kBlock}, {10, 20}};  // fast path, read first
  for (Fault fault : {Fault::Short, Fault::Error}) {
    for (auto [offset, length] : ranges) {
      FaultScript script;
      FaultDevice device(*disk_, script);
      t_.reattach(device);
      script.fail(DeviceOp::Write, 1, fault);
      EXPECT_FALSE(ext2_write(t_.fs, offset, length, block.data())) << offset;
      // One write means the failure is reported at once, without a second attempt.
      EXPECT_EQ(script.count(DeviceOp::Write), 1);
    }
  }
}

TEST_P(IoTest, RangesOutsideThePartitionTouchNothing) {
  std::vector<std::uint8_t> buffer(8192, 0x33);
  EXPECT_FALSE(ext2_write(t_.fs, kPartition - 100, 200, buffer.data()));
  EXPECT_FALSE(ext2_write(t_.fs, kPartition, 1, buffer.data()));
  EXPECT_FALSE(ext2_read(t_.fs, kPartition + sector_, 1, buffer.data()));
  // Offset plus length overflows 64 bits here: 2^64 - 11 + 100 wraps to 89, which would look like
  // a range inside the partition.
  EXPECT_FALSE(ext2_read(t_.fs, ~0ull - 10, 100, buffer.data()));
  // Not even a seek is recorded, so the range is checked before the device is used.
  EXPECT_TRUE(script_.records().empty());
  // The last bytes of the partition: the transfer stays inside it.
  ASSERT_TRUE(ext2_write(t_.fs, kPartition - 100, 100, buffer.data()));
  EXPECT_EQ(disk_bytes(kPartition - 100, 100), std::vector<std::uint8_t>(100, 0x33));
  EXPECT_TRUE(unchanged_outside(kPartition - 100, kPartition));
  // Rounding head and length up separately would overrun here: with 512-byte sectors the head of
  // 412 and the length of 100 give 1024 bytes from 512 before the end. The transfer has to be cut
  // to the partition.
  for (const DeviceRecord& r : script_.records()) {
    if (r.op == DeviceOp::Write || r.op == DeviceOp::Read) {
      EXPECT_LE(r.position + r.length, kWindow + kPartition);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, IoTest, ::testing::Values(512u, 4096u),
                         [](const auto& info) { return "Sector" + std::to_string(info.param); });

TEST(Io, BlockPositionsPastFourGibCarryTheHighPart) {
  constexpr std::uint64_t window = 1024 * 1024;
  constexpr std::uint64_t length = 4200ull * 1024 * 1024;
  MemoryDevice disk(window + length, 512, true, MemoryDevice::Background::Pattern);
  FaultScript script;
  FaultDevice device(disk, script);
  TestFs t;
  t.fs.partition_length = length;
  t.fs.block_size = kBlock;
  t.attach(device, 512, window);
  // Block 1048576 times 4096 is exactly 2^32, whose low 32 bits are all zero. Losing the high part
  // anywhere would send the write to offset 0 of the partition.
  const std::uint64_t offset = ext2_block_offset(t.fs, 1048576);
  ASSERT_EQ(offset, 4294967296ull);
  std::vector<std::uint8_t> block(kBlock, 0x5A);
  ASSERT_TRUE(ext2_write(t.fs, offset, kBlock, block.data()));
  EXPECT_EQ(script.records()[0].position, window + 4294967296ull);
  EXPECT_EQ(disk.first_changed(0, window + offset), window + offset);
  EXPECT_EQ(disk.first_changed(window + offset + kBlock, window + length), window + length);
  std::vector<std::uint8_t> back(kBlock);
  disk.peek(window + offset, back.data(), kBlock);
  EXPECT_EQ(back, block);
}

TEST(Io, UnusableSectorSizeOrNoDeviceFails) {
  MemoryDevice disk(1 << 20);
  TestFs t;
  t.fs.partition_length = 1 << 20;
  std::uint8_t byte = 0;
  EXPECT_FALSE(ext2_read(t.fs, 0, 1, &byte));  // no device
  // Neither value is a power of two, and 0 would also be a divisor of zero in any rounding to
  // sectors.
  for (std::uint32_t sector : {0u, 768u}) {
    t.attach(disk, sector, 0);
    EXPECT_FALSE(ext2_read(t.fs, 0, 1, &byte)) << sector;
    EXPECT_FALSE(ext2_write(t.fs, 0, 1, &byte)) << sector;
  }
  EXPECT_EQ(disk.first_changed(0, 1 << 20), 1u << 20);
}

TEST(Io, Log2Floor) {
  // Zero has no logarithm and is defined as 0 here. 1023 and 1024 stand on either side of a step,
  // and the last two values need the top bit taken as unsigned.
  const std::pair<std::uint32_t, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {4096 / 1024, 2},
                                                 {1023, 9}, {1024, 10}, {0x80000000u, 31}, {0xFFFFFFFFu, 31}};
  for (auto [n, log] : cases) EXPECT_EQ(log2_floor(n), log) << n;
}

}  // namespace
}  // namespace kelvorn::test
