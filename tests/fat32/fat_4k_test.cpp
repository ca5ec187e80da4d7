// SPDX-License-Identifier: GPL-3.0-or-later
// FAT32 on disks of 4096-byte sectors: the volume's logical sector is the
// disk's, so systems that refuse a logical sector smaller than the device's
// (the Linux FAT driver and Windows among them) can mount it. This machine's
// kernel may have no FAT driver, so the boot sector's fields and the standard
// checkers judge the volumes: on image files, and as root on a loop device with
// 4096-byte sectors through the kernel's own partition devices.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fat32/fat_formatter.h"
#include "job/format_entries.h"
#include "disk/partition_table.h"
#include "os/linux/block_device.h"
#include "base/clock.h"
#include "os/disk_namespace.h"
#include "os/image_device.h"
#include "base/le.h"
#include "tests/support/fault_device.h"
#include "tests/support/image_partitions.h"
#include "tests/support/memory_device.h"
#include "tests/support/partitioned_disk.h"
#include "tests/support/primary_table.h"
#include "tests/support/recording_host.h"
#include "tests/support/served_disk.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

using test::run_command;

constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;
constexpr std::uint32_t kSector = 4096;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> read_at(const std::string& path, std::uint64_t offset, std::size_t length) {
  std::vector<std::uint8_t> out(length);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
  if (!in) out.clear();
  return out;
}

// A file of random bytes in `dir`; returns its contents.
std::string random_file(const std::string& path, std::size_t length) {
  std::string bytes(length, '\0');
  std::mt19937 random(static_cast<unsigned>(length));
  for (char& c : bytes) c = static_cast<char>(random());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

bool have_checkers() {
  for (const char* tool : {"fsck.fat", "minfo", "mlabel", "mcopy", "blkid"}) {
    if (!test::have_tool(tool)) return false;
  }
  return true;
}

// The boot sector's fields that say how the volume counts its sectors.
void expect_counted_in_device_sectors(const std::vector<std::uint8_t>& boot, std::uint64_t length,
                                      const std::string& where) {
  ASSERT_EQ(boot.size(), 512u) << where;
  FatFormatter fat;
  fat.size_kib = length / 1024;
  fat_establish_params(fat, DiskGeometry{0, RemovableMedia, 255, 63, kSector});
  ASSERT_TRUE(fat_compute_layout(fat)) << where;
  EXPECT_EQ(load_le16(boot.data() + 0x0B), kSector) << where << ": bytes per sector";
  EXPECT_EQ(boot[0x0D], fat.sectors_per_cluster) << where << ": sectors per cluster";
  EXPECT_EQ(load_le16(boot.data() + 0x0E), 32) << where << ": reserved sectors";
  EXPECT_EQ(load_le32(boot.data() + 0x20), fat.total_sectors) << where << ": total sectors";
  EXPECT_EQ(load_le32(boot.data() + 0x24), fat.fat_sectors) << where << ": sectors per FAT";
  EXPECT_EQ(load_le16(boot.data() + 0x1FE), 0xAA55) << where;
}

// fsck.fat finds nothing to repair; mlabel reads the label; a file copied in
// with mcopy reads back identical, and fsck.fat stays clean after it.
void expect_checkers_accept(const std::string& volume, const std::string& mtools_target, const std::string& label,
                            const std::string& dir) {
  test::CommandResult fsck = run_command({"fsck.fat", "-n", volume});
  EXPECT_EQ(fsck.exit_code, 0) << volume << ":\n" << fsck.output;
  test::CommandResult info = run_command({"minfo", "-i", mtools_target, "::"});
  ASSERT_EQ(info.exit_code, 0) << info.output;
  EXPECT_NE(info.output.find("sector size: 4096 bytes"), std::string::npos) << info.output;
  test::CommandResult read_label = run_command({"mlabel", "-s", "-i", mtools_target, "::"});
  EXPECT_NE(read_label.output.find("Volume label is " + label), std::string::npos) << read_label.output;

  const std::string in = dir + "/in.bin", out = dir + "/out.bin";
  const std::string bytes = random_file(in, 3 * MiB + 123);
  test::CommandResult copy = run_command({"mcopy", "-i", mtools_target, in, "::/DATA.BIN"});
  ASSERT_EQ(copy.exit_code, 0) << copy.output;
  copy = run_command({"mcopy", "-n", "-i", mtools_target, "::/DATA.BIN", out});
  ASSERT_EQ(copy.exit_code, 0) << copy.output;
  EXPECT_TRUE(read_file(out) == bytes) << "the file reads back identical";
  fsck = run_command({"fsck.fat", "-n", volume});
  EXPECT_EQ(fsck.exit_code, 0) << volume << " after copying a file in:\n" << fsck.output;
}

// On a memory disk of 4096-byte sectors every write of the format covers whole
// sectors: 32 reserved sectors, FSInfo as a sector of its own, both FATs, the
// root cluster, then the backup boot sector and the boot sector; nothing else changes.
TEST(FatOnFourKibSectors, WritesWholeSectorsOnly) {
  const std::uint64_t at = 1 * MiB, length = 1 * GiB, disk = at + length + 1 * MiB;
  MemoryDevice device(disk, kSector, true, MemoryDevice::Background::Pattern);
  ASSERT_TRUE(write_primary_table(device, {{at, length}}));
  FaultScript script;
  const DiskSource served = test::served_disk(device, script);
  test::RecordingHost host;
  ASSERT_TRUE(format_fat32(host, served, 0, 0, "FOURK")) << host.message_texts().at(0);

  std::vector<std::pair<std::uint64_t, std::uint64_t>> expected;
  for (std::uint64_t s = 0; s < 32; ++s) expected.push_back({at + kSector * s, kSector});
  expected.push_back({at + kSector, kSector});  // FSInfo
  const std::uint64_t fat_bytes = 256 * kSector;  // 1 GiB: 256 sectors per FAT, 1-sector clusters
  for (std::uint64_t fat : {at + 32 * kSector, at + 32 * kSector + fat_bytes}) {
    expected.push_back({fat, kSector});  // the used sector, then the zero tail as a zeroing request
    expected.push_back({fat + kSector, fat_bytes - kSector});
  }
  expected.push_back({at + 32 * kSector + 2 * fat_bytes, kSector});
  for (std::uint64_t s : {6, 0}) expected.push_back({at + kSector * s, kSector});  // the boot sectors last
  std::vector<std::pair<std::uint64_t, std::uint64_t>> writes;
  for (const DeviceRecord& w : script.writes()) writes.push_back({w.position, w.length});
  EXPECT_EQ(writes, expected);
  const std::uint64_t end = at + 32 * kSector + 2 * fat_bytes + kSector;
  EXPECT_EQ(device.first_changed(end, disk), disk) << "nothing after the root cluster";
  EXPECT_EQ(device.first_changed(kSector, at), at) << "nothing between the table and the partition";
}

class FatOnFourKibImage : public ::testing::TestWithParam<std::uint64_t> {};

// One partition of an image with 4096-byte sectors, formatted through the
// format entry; judged on the partition copied out of the image.
TEST_P(FatOnFourKibImage, CountsInTheDisksSectors) {
  if (!have_checkers()) GTEST_SKIP() << "fsck.fat, mtools or blkid is missing";
  const std::uint64_t at = 1 * MiB, length = GetParam(), disk = at + length + 1 * MiB;
  test::TempImage image(disk, "fat32-4k");
  {
    auto device = ImageDevice::open(image.path(), true, kSector).value_or(nullptr);
    ASSERT_TRUE(device);
    ASSERT_TRUE(write_primary_table(*device, {{at, length}}));
  }
  const std::string path = image.path();
  const DiskSource disks(
      [path](int, bool write) { return ImageDevice::open(path, write, kSector).value_or(nullptr); });
  test::RecordingHost host;
  ASSERT_TRUE(format_fat32(host, disks, 0, 0, "FOURK", {Clock::fixed_at(0x4B6ECE72), UuidSource(), {}}))
      << host.message_texts().at(0);

  expect_counted_in_device_sectors(read_at(path, at, 512), length, "image");
  EXPECT_EQ(read_at(path, at + 6 * kSector, 512), read_at(path, at, 512)) << "backup boot sector";
  EXPECT_EQ(load_le32(read_at(path, at + kSector, 512).data()), 0x41615252u) << "FSInfo in sector 1";
  EXPECT_EQ(read_at(path, kSector, at - kSector), std::vector<std::uint8_t>(at - kSector, 0))
      << "nothing between the table and the partition";
  EXPECT_EQ(read_at(path, at + length, disk - at - length), std::vector<std::uint8_t>(disk - at - length, 0))
      << "nothing after the partition";

  test::TempDir dir("fat32-4k");
  const std::string partition = dir.path() + "/partition.img";
  ASSERT_TRUE(test::extract_sparse_range(path, at, length, partition));
  test::CommandResult probe = run_command({"blkid", "-p", "-o", "export", partition});
  EXPECT_NE(probe.output.find("\nUUID=CE72-0100\n"), std::string::npos) << "start sector 256:\n" << probe.output;
  EXPECT_NE(probe.output.find("\nLABEL=FOURK\n"), std::string::npos) << probe.output;
  expect_checkers_accept(partition, partition, "FOURK", dir.path());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FatOnFourKibImage, ::testing::Values(300 * MiB, 1 * GiB + kSector, 8 * GiB),
                         [](const ::testing::TestParamInfo<std::uint64_t>& info) {
                           return "mib_" + std::to_string(info.param / MiB);
                         });

// The logical sector size of an open block device.
std::uint32_t block_sector_size(const std::string& device) {
  int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
  int size = 0;
  if (fd < 0) return 0;
  if (ioctl(fd, BLKSSZGET, &size) != 0) size = 0;
  ::close(fd);
  return static_cast<std::uint32_t>(size);
}

// A loop disk with 4096-byte sectors, partitioned as a Format run would (two
// FAT32 slots), each formatted through the system's disk and judged through
// the kernel's partition device.
TEST(FatOnFourKibLoopDisk, BytesPerSectorIsTheDevicesAndTheCheckersAgree) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices());
  if (!have_checkers()) GTEST_SKIP() << "fsck.fat, mtools or blkid is missing";
  test::TempImage image(2 * GiB, "fat32-4k-loop");
  test::LoopDevice loop(image.path(), kSector);
  ASSERT_FALSE(loop.device().empty());
  ASSERT_EQ(block_sector_size(loop.device()), kSector);
  const DiskSource disks = DiskSource::system().pinned(0, loop.name());

  PartitionPlan plan;
  plan.count = 2;
  plan.types[1] = kTypeFat32;
  PartitionLayout layout;
  {
    auto device = BlockDevice::open(loop.name(), true).value_or(nullptr);
    ASSERT_TRUE(device);
    ASSERT_TRUE(test::partition_device(*device, plan, &layout));
  }
  const char* labels[] = {"ONE", "two"};
  test::RecordingHost host;
  host.allow_all = true;  // a loop disk is not removable
  for (int slot = 0; slot < plan.count; ++slot) {
    ASSERT_TRUE(format_fat32(host, disks, 0, slot_entry_index(slot, plan.count), labels[slot]))
        << "slot " << slot << ": " << host.message_texts().at(0);
  }
  test::TempDir dir("fat32-4k-loop");
  for (int slot = 0; slot < plan.count; ++slot) {
    const std::string partition = loop.device() + "p" + std::to_string(slot + 1);
    SCOPED_TRACE(partition);
    const LayoutEntry& entry = layout.entries[slot_entry_index(slot, plan.count)];
    EXPECT_EQ(block_sector_size(partition), kSector);
    expect_counted_in_device_sectors(read_at(partition, 0, 512), static_cast<std::uint64_t>(entry.length),
                                     partition);
    test::CommandResult probe = run_command({"blkid", "-p", "-o", "export", partition});
    EXPECT_NE(probe.output.find(std::string("\nLABEL=") + labels[slot] + "\n"), std::string::npos)
        << probe.output;
    EXPECT_NE(probe.output.find("\nVERSION=FAT32\n"), std::string::npos) << probe.output;
    expect_checkers_accept(partition, partition, labels[slot], dir.path());
  }
}

}  // namespace
}  // namespace kelvorn
