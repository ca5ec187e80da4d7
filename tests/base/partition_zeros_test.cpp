// SPDX-License-Identifier: GPL-3.0-or-later
// A range made to read as zeros on a stick: read first, written only where it
// holds data (whole sectors, the parts of sectors at its ends written), and,
// once a look finds mostly data, the next stretch written without reading.
#include <gtest/gtest.h>

#include <vector>

#include "disk/partition_view.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/support/stick_device.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kOffset = 1 * kMiB, kLength = 200 * kMiB;

bool reads_zero(const MemoryDevice& disk, std::uint64_t at, std::uint64_t length) {
  std::vector<std::uint8_t> bytes(length);
  disk.peek(kOffset + at, bytes.data(), bytes.size());
  for (std::uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

TEST(StickZeroRange, ReadFirstWritesOnlyTheSectorsThatHoldData) {
  MemoryDevice disk(kOffset + kLength + kMiB);
  const std::uint8_t one = 7;
  const std::vector<std::uint8_t> block(4096, 0xEE);
  disk.poke(kOffset + 3 * kMiB + 5, &one, 1);
  disk.poke(kOffset + 5 * kMiB, block.data(), block.size());
  test::StickDevice stick(disk, test::usb3_stick());
  PartitionView view(stick, kOffset, kLength, 512);

  ASSERT_FALSE(view.make_zeros(0, 8 * kMiB));
  EXPECT_TRUE(reads_zero(disk, 0, 8 * kMiB));
  EXPECT_EQ(stick.figures().bytes_read, 8 * kMiB);
  EXPECT_EQ(stick.figures().writes, 2u);
  EXPECT_EQ(stick.figures().bytes_written, 512u + 4096u) << "the sector with the byte, the block";

  // The parts of sectors at the ends are written as they are, unread.
  disk.poke(kOffset + 9 * kMiB + 100, &one, 1);
  disk.poke(kOffset + 9 * kMiB + 700, &one, 1);  // in the one whole sector
  disk.poke(kOffset + 9 * kMiB + 1100, &one, 1);
  const test::StickFigures before = stick.figures();
  ASSERT_FALSE(view.make_zeros(9 * kMiB + 100, 1001));
  EXPECT_TRUE(reads_zero(disk, 9 * kMiB + 100, 1001));
  EXPECT_EQ(stick.figures().since(before).bytes_read, 512u);
  EXPECT_EQ(stick.figures().since(before).bytes_written, 412u + 77u + 512u);
}

TEST(StickZeroRange, AStickFullOfDataIsWrittenUnreadAfterALook) {
  MemoryDevice disk(kOffset + kLength + kMiB, 512, true, MemoryDevice::Background::Pattern);
  test::StickDevice stick(disk, test::usb3_stick());
  PartitionView view(stick, kOffset, kLength, 512);
  ASSERT_FALSE(view.make_zeros(0, 100 * kMiB));
  EXPECT_TRUE(reads_zero(disk, 0, 100 * kMiB));
  // A look of 128 KiB, 64 MiB unread, another look, the rest unread.
  EXPECT_EQ(stick.figures().bytes_read, 2 * 128 * 1024u);
  EXPECT_EQ(stick.figures().bytes_written, 100 * kMiB);
  EXPECT_EQ(disk.first_changed(kOffset + 100 * kMiB, kOffset + kLength), kOffset + kLength) << "nothing past the range";
}

TEST(StickZeroRange, AFailedReadOrWriteFailsTheRequest) {
  for (DeviceOp op : {DeviceOp::Read, DeviceOp::Write}) {
    MemoryDevice disk(kOffset + kLength + kMiB, 512, true, MemoryDevice::Background::Pattern);
    FaultScript script;
    FaultDevice faulty(disk, script);
    test::StickDevice stick(faulty, test::usb3_stick());
    PartitionView view(stick, kOffset, kLength, 512);
    script.fail(op, 1);
    EXPECT_TRUE(view.make_zeros(0, 4 * kMiB)) << (op == DeviceOp::Read ? "read" : "write");
    EXPECT_TRUE(view.make_zeros(kLength - 512, 1024)) << "outside the partition";
  }
}

}  // namespace
}  // namespace kelvorn
