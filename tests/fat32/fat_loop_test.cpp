// SPDX-License-Identifier: GPL-3.0-or-later
// The FAT32 format entry on a real block device: a loop disk partitioned as a
// Format run would (three primary and two logical partitions), every slot
// formatted through the system's disk, then judged through the kernel's own
// partition devices by fsck.fat and blkid.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "job/format_entries.h"
#include "fat32/format_fat32.h"
#include "disk/partition_table.h"
#include "os/linux/block_device.h"
#include "os/disk_namespace.h"
#include "base/le.h"
#include "tests/support/partitioned_disk.h"
#include "tests/support/recording_host.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

// The file system counts in the disk's own sectors, 512 or 4096 bytes.
class FatOnLoopDisk : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(FatOnLoopDisk, EverySlotOfAFivePartitionTable) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices());
  if (!test::have_tool("fsck.fat") || !test::have_tool("blkid"))
    GTEST_SKIP() << "fsck.fat or blkid is missing";
  test::TempImage image(512ull << 20, "fat32-loop");
  test::LoopDevice loop(image.path(), GetParam());
  ASSERT_FALSE(loop.device().empty());
  const std::string name = loop.name();
  const DiskSource disks = DiskSource::system().pinned(0, name);

  PartitionPlan plan;
  plan.count = 5;
  for (int k = 0; k < 8; ++k) plan.types[k] = 0;
  PartitionLayout layout;
  {
    auto device = BlockDevice::open(name, true).value_or(nullptr);
    ASSERT_TRUE(device);
    ASSERT_TRUE(test::partition_device(*device, plan, &layout));
  }
  const char* labels[] = {"ONE", "two", "THREE", "FOUR", "FIVE"};
  const int kernel_numbers[] = {1, 2, 3, 5, 6};
  test::RecordingHost host;
  host.allow_all = true;  // a loop disk is not removable
  for (int slot = 0; slot < plan.count; ++slot) {
    ASSERT_TRUE(format_fat32(host, disks, 0, slot_entry_index(slot, plan.count), labels[slot]))
        << "slot " << slot << ": " << host.message_texts().at(0);
  }
  for (int slot = 0; slot < plan.count; ++slot) {
    const std::string partition = loop.device() + "p" + std::to_string(kernel_numbers[slot]);
    test::CommandResult fsck = test::run_command({"fsck.fat", "-n", partition});
    EXPECT_EQ(fsck.exit_code, 0) << partition << ":\n" << fsck.output;
    test::CommandResult probe = test::run_command({"blkid", "-p", "-o", "export", partition});
    EXPECT_NE(probe.output.find(std::string("\nLABEL=") + labels[slot] + "\n"), std::string::npos)
        << partition << ":\n"
        << probe.output;
    EXPECT_NE(probe.output.find("\nVERSION=FAT32\n"), std::string::npos) << probe.output;
    std::ifstream boot(partition, std::ios::binary);
    std::uint8_t bytes_per_sector[2] = {};
    boot.seekg(0x0B);
    boot.read(reinterpret_cast<char*>(bytes_per_sector), 2);
    EXPECT_EQ(load_le16(bytes_per_sector), GetParam()) << partition;
  }
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, FatOnLoopDisk, ::testing::Values(512u, 4096u));

}  // namespace
}  // namespace kelvorn
