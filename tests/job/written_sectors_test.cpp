// SPDX-License-Identifier: GPL-3.0-or-later
// The verification after the hand-back: what a run wrote to its watched
// sectors, compared with what the medium holds.
#include <gtest/gtest.h>

#include <fstream>

#include "job/written_sectors.h"
#include "content/source_file.h"
#include "tests/support/answered.h"
#include "tests/support/device_calls.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

TEST(WrittenSectors, ComparesOnlyTheWatchedBytesTheRunWrote) {
  MemoryDevice memory(1 << 20);
  WrittenSectors sectors;
  sectors.watch(0, 512);
  sectors.watch(65536, 2048);
  FaultScript script;
  std::unique_ptr<DiskDevice> device = noting_writes(std::make_unique<FaultDevice>(memory, script), sectors);
  const std::vector<std::uint8_t> data(4096, 0xA5);
  std::size_t moved = 0;
  ASSERT_TRUE(ok(device->seek(65536 + 1024)) && test::device_write(*device, data.data(), 1024, &moved));  // inside the second range
  ASSERT_TRUE(ok(device->seek(4096)) && test::device_write(*device, data.data(), 4096, &moved));          // watched by none
  ASSERT_TRUE(device->zero_range(0, 512));
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "");

  // Bytes the run did not write may change; written ones may not.
  const std::uint8_t other = 0x5A;
  memory.poke(65536, &other, 1);
  memory.poke(4096, &other, 1);
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "");
  memory.poke(65536 + 1500, &other, 1);
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "can't verify Disk 3\nsector 130 reads back other than written");
  memory.poke(65536 + 1500, data.data(), 1);
  memory.poke(7, &other, 1);
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "can't verify Disk 3\nsector 0 reads back other than written");
}

TEST(WrittenSectors, AFileCopiedOverAWatchedRangeIsNotedToo) {
  MemoryDevice memory(1 << 20);
  WrittenSectors sectors;
  sectors.watch(65536, 2048);
  FaultScript script;
  std::unique_ptr<DiskDevice> device = noting_writes(std::make_unique<FaultDevice>(memory, script), sectors);
  test::TempDir folder("noted");
  std::ofstream(folder.path() + "/source", std::ios::binary) << std::string(8192, 'C');
  SourceFile source;
  std::string why;
  ASSERT_TRUE(source.open(folder.path() + "/source", &why)) << why;
  ASSERT_TRUE(test::succeeded(device->write_from(source, 0, 3000, 4096, 65536 - 1024)));  // file bytes, then zeros
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "");
  const std::uint8_t other = 0x5A;
  memory.poke(65536 + 2000, &other, 1);
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "can't verify Disk 3\nsector 131 reads back other than written");
}

TEST(WrittenSectors, AFailedReadIsNoSuccessAndSaysWhy) {
  MemoryDevice memory(1 << 20);
  FaultScript script;
  WrittenSectors sectors;
  sectors.watch(0, 512);
  FaultDevice device(memory, script);
  sectors.note_write(0, std::vector<std::uint8_t>(512, 1).data(), 512);
  script.fail(DeviceOp::Read, 1);
  const std::string message = verify_written(device, 2, 512, 1 << 20, sectors);
  EXPECT_EQ(message.substr(0, message.find('\n')), "can't verify Disk 2");
  EXPECT_NE(message.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace kelvorn
