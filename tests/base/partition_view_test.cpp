// SPDX-License-Identifier: GPL-3.0-or-later
// The bounded view a formatter writes through: positions relative to the
// partition, formed in 64 bits, and nothing outside the partition reaches the
// device.
#include "disk/partition_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ext2/format_ext2.h"
#include "fat32/format_fat32.h"
#include "os/image_device.h"
#include "content/source_file.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

TEST(PartitionSeek, AddsTheWindowIn64Bits) {
  MemoryDevice device(1ull << 40);
  PartitionView view(device, 5ull << 32, 1ull << 34, 512);
  ASSERT_TRUE(ok(view.seek(3ull << 32)));
  std::uint8_t byte = 0x5A;
  ASSERT_TRUE(ok(view.write(&byte, 1)));
  EXPECT_EQ(device.first_changed(0, 1ull << 40), 8ull << 32);
  PartitionView at_the_end(device, ~0ull - 10, 100, 512);
  EXPECT_FALSE(ok(at_the_end.seek(11)));
}

// Every request that would reach one byte past the partition is refused before
// it gets to the device; the same request one byte shorter goes through.
TEST(PartitionView, RefusesEveryTransferOneBytePastItsEnd) {
  constexpr std::uint64_t kOffset = 1 << 20, kLength = 64 * 1024;
  MemoryDevice disk(4 << 20, 512, true, MemoryDevice::Background::Pattern);
  FaultScript script;
  FaultDevice device(disk, script);
  PartitionView view(device, kOffset, kLength, 512);
  std::vector<std::uint8_t> buffer(4096, 0xEE);

  EXPECT_FALSE(ok(view.seek(kLength + 1)));
  ASSERT_TRUE(ok(view.seek(kLength - 4096 + 1)));
  EXPECT_FALSE(ok(view.write(buffer.data(), 4096)));
  EXPECT_FALSE(ok(view.read(buffer.data(), 4096)));
  EXPECT_FALSE(view.zero_range(kLength - 4096 + 1, 4096));
  EXPECT_FALSE(view.zero_range(0, kLength + 1));
  test::TempDir folder("view");
  std::ofstream(folder.path() + "/source", std::ios::binary) << std::string(8192, 'S');
  SourceFile source;
  std::string why;
  ASSERT_TRUE(source.open(folder.path() + "/source", &why)) << why;
  ASSERT_TRUE(ok(view.seek(kLength - 4096 + 1)));
  EXPECT_FALSE(ok(view.write_from(source, 0, 4096, 4096)));
  ASSERT_TRUE(ok(view.seek(kLength - 8192)));
  EXPECT_FALSE(ok(view.write_from(source, 0, 8192, 8193)));
  EXPECT_EQ(script.count(DeviceOp::Write) + script.count(DeviceOp::Read) + script.count(DeviceOp::ZeroRange), 0);
  EXPECT_EQ(disk.first_changed(0, 4 << 20), 4u << 20) << "no byte of the disk changed";

  ASSERT_TRUE(ok(view.seek(kLength - 4096)));
  EXPECT_TRUE(ok(view.write(buffer.data(), 4096)));
  ASSERT_TRUE(ok(view.seek(kLength - 8192)));
  const Outcome copied = view.write_from(source, 0, 8192, 8192);
  EXPECT_TRUE(ok(copied)) << copied->message();
  EXPECT_FALSE(ok(view.write(buffer.data(), 1))) << "the copy left the position at the partition's end";
  EXPECT_TRUE(view.zero_range(0, kLength));
  EXPECT_EQ(disk.first_changed(0, 4 << 20), kOffset);
  EXPECT_EQ(disk.first_changed(kOffset + kLength, 4 << 20), 4u << 20) << "nothing after the partition changed";
}

TEST(PartitionView, TransfersNeedAPosition) {
  MemoryDevice disk(1 << 20);
  PartitionView view(disk, 4096, 8192, 512);
  std::uint8_t byte = 1;
  EXPECT_FALSE(ok(view.write(&byte, 1)));
  ASSERT_TRUE(ok(view.seek(0)));
  ASSERT_TRUE(ok(view.write(&byte, 1)));
  EXPECT_TRUE(view.zero_range(0, 512));
  EXPECT_FALSE(ok(view.write(&byte, 1))) << "a zeroing request leaves no position";
}

#ifndef _WIN32  // the image's reasons are the Linux device's
// Where the disk refuses a request, the formatter's failure carries the
// device's reason for that request, taken when it failed: here a partition
// that runs past the end of its image file.
TEST(PartitionView, TheDevicesReasonTravelsWithTheFailure) {
  constexpr std::uint64_t kOffset = 1 << 20, kLength = 120ull << 20;
  DiskGeometryEx geometry{};
  geometry.Geometry = {16, RemovableMedia, 255, 63, 512};
  struct Case {
    const char* writer;
    const char* what;
  } cases[] = {{"fat32", "Format Error 3"}, {"ext2", "write error"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    test::TempImage image(kOffset + (64 << 10));
    std::unique_ptr<ImageDevice> device = ImageDevice::open(image.path(), true).value_or(nullptr);
    ASSERT_TRUE(device);
    PartitionView view(*device, kOffset, kLength, 512);
    Outcome failure;
    if (std::string(c.writer) == "fat32") {
      FatGeometry layout;
      ASSERT_FALSE(fat_compute_geometry(kLength, geometry.Geometry, &layout));
      failure = fat_format_partition(view, layout, "DATA");
    } else {
      Ext2Geometry layout;
      ASSERT_FALSE(ext2_compute_geometry(kLength, geometry, &layout));
      failure = ext2_format_partition(view, geometry, layout, "ROOT");
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->what, c.what) << failure->message();
    EXPECT_NE(failure->reason.find(image.path() + ": beyond the end of the disk"), std::string::npos) << failure->reason;
  }
}

// Each request answers with its own reason: a transfer that moves less with
// the device's, one the view refuses itself with none, and the next request
// succeeds whatever came before.
TEST(PartitionView, EachRequestAnswersWithItsOwnReason) {
  test::TempImage image(1 << 20);
  std::unique_ptr<ImageDevice> device = ImageDevice::open(image.path(), true).value_or(nullptr);
  ASSERT_TRUE(device);
  PartitionView view(*device, 512 << 10, 1 << 20, 512);
  std::vector<char> block(4096, 'k');
  ASSERT_TRUE(ok(view.seek((512 << 10) - 1024)));
  const Outcome short_write = view.write(block.data(), block.size());
  ASSERT_TRUE(short_write);
  EXPECT_NE(short_write->reason.find("beyond the end of the disk"), std::string::npos) << short_write->reason;
  const Outcome refused = view.seek(2 << 20);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message(), "") << "refused by the view itself";
  ASSERT_TRUE(ok(view.seek(0)));
  EXPECT_TRUE(ok(view.write(block.data(), block.size())));
}
#endif

}  // namespace
}  // namespace kelvorn
