// SPDX-License-Identifier: GPL-3.0-or-later
// Whole formats judged by the standard checkers: e2fsck finds every file
// system clean, dumpe2fs shows the expected geometry and counts, debugfs lists
// the root and lost+found; and, as root, the kernel mounts a partition
// formatted through a loop device and keeps what is written into it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ext2/format_ext2.h"
#include "os/system_drives.h"
#include "tests/ext2_format/ext2_test_disk.h"
#include "tests/support/test_needs.h"

namespace kelvorn::test {
namespace {

// Formats sparse image files and a loop device through the format entry and lets outside tools
// judge the result. The first test formats each size in kSizes and compares what dumpe2fs reports
// with that table and with figures worked out here by has_super and expected_free_blocks,
// independently of the writer's arithmetic. The others look at bitmaps over old data and over
// holes, at directories and inodes through debugfs, and at files kept across a kernel remount. A
// test whose tools or loop devices are absent skips itself.
constexpr std::uint64_t kBlock = 4096;

struct SizeCase {
  const char* name;
  std::uint64_t blocks;     // partition length in blocks
  // A short last group is dropped and a longer one kept: 33268 blocks are cut to 32768, while
  // 33868 keep a second group of 1100.
  std::uint32_t fs_blocks;  // after the trim
  std::uint32_t groups;
  // Blocks divided by groups, rounded up to fill whole table blocks of 32 inodes (4096 / 128
  // bytes): 100003 / 4 is just over 25000, which becomes 25024, or 782 table blocks.
  std::uint32_t inodes_per_group;
  std::uint32_t table_blocks;  // inode-table blocks per group
};

// Figures of the geometry rules; inode figures worked out from one inode per block.
const SizeCase kSizes[] = {
    {"smallest", 56, 56, 1, 64, 2},
    {"600 blocks", 600, 600, 1, 608, 19},
    {"odd 7777", 7777, 7777, 1, 7808, 244},
    {"one group + 500", 32768 + 500, 32768, 1, 32768, 1024},
    {"one group + 1100", 32768 + 1100, 33868, 2, 16960, 530},
    {"odd 100003", 100003, 100003, 4, 25024, 782},
    {"1 GiB", 262144, 262144, 8, 32768, 1024},
    {"263244 blocks", 263244, 263244, 9, 29280, 915},
    {"4000 MiB", 1024000, 1024000, 32, 32000, 1000},
    {"64 GiB", 16777216, 16777216, 512, 32768, 1024},
};

// The sparse_super rule: copies sit in groups 0 and 1 and in powers of 3, 5 and 7. Group 9 divides
// down to 1 and has one; group 15 leaves 5, 3 and 15, and has none.
bool has_super(std::uint32_t g) {
  // Group 0 must return here, because 0 % base is always 0 and the division loop would never end.
  if (g <= 1) return true;
  for (std::uint32_t base : {3u, 5u, 7u}) {
    std::uint32_t n = g;
    while (n % base == 0) n /= base;
    if (n == 1) return true;
  }
  return false;
}

// Free blocks of a fresh file system: every group minus its tables and copies,
// minus the root's block and lost+found's four.
std::uint64_t expected_free_blocks(const SizeCase& c) {
  // A descriptor takes 32 bytes, so 128 fit in a block: 9 groups need 1 block, 512 need 4.
  const std::uint32_t desc_blocks = (c.groups + 127) / 128;
  std::uint64_t free = 0;
  for (std::uint32_t g = 0; g < c.groups; ++g) {
    // The last group gets only what is left: of 33868 blocks, group 1 has 1100.
    std::uint64_t n = g + 1 < c.groups ? 32768 : c.fs_blocks - 32768ull * g;
    if (has_super(g)) n -= desc_blocks + 1;
    // The 2 are the block bitmap and the inode bitmap, which every group has, with or without a
    // superblock copy.
    free += n - c.table_blocks - 2;
  }
  // For the smallest case, 56 blocks lose 2 to the superblock and descriptors, 2 to the inode
  // table, 2 to bitmaps and these 5, leaving 45.
  return free - 5;
}

std::uint64_t field(const DumpFacts& facts, const std::string& key) {
  auto it = facts.fields.find(key);
  // A missing key gives the largest 64-bit value, which matches no expected figure, so the test
  // reports a mismatch instead of stopping on an exception.
  return it == facts.fields.end() ? ~0ull : std::stoull(it->second);
}

// Unmounts on every path, so a failed expectation leaves no mount behind.
struct Mount {
  Mount(const std::string& device, const std::string& dir, const std::string& options) : dir(dir) {
    mounted = run_command({"mount", "-t", "ext2", "-o", options, device, dir}).exit_code == 0;
  }
  bool unmount() {
    // A failed umount leaves mounted true, so the destructor tries again; after a success, further
    // calls do nothing.
    if (mounted) mounted = run_command({"umount", dir}).exit_code != 0;
    return !mounted;
  }
  ~Mount() { unmount(); }
  std::string dir;
  bool mounted = false;
};

class CheckedFormat : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(CheckedFormat, CheckersFindEverySizeCleanWithTheExpectedFigures) {
  if (!have_tool("e2fsck") || !have_tool("dumpe2fs")) GTEST_SKIP() << "e2fsprogs is not installed";
  const std::uint32_t sector_size = GetParam();
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(c.name);
    // The partition gets the untrimmed length, so the format has to do the trim itself.
    PartitionedDisk disk(c.blocks * kBlock, sector_size, PartitionedDisk::Kind::Image);
    RecordingHost host;
    ASSERT_TRUE(format_fixed(host, disk.disks(), "Kelvorn data")) << ::testing::PrintToString(host.message_texts());
    EXPECT_TRUE(host.messages().empty());

    // -f forces a full check although the state says clean, and -n changes nothing, so dumpe2fs
    // below sees the image as the format left it.
    CommandResult fsck = run_command({"e2fsck", "-fn", disk.checker_name()});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
    DumpFacts facts = dumpe2fs(disk.checker_name());
    ASSERT_EQ(facts.exit_code, 0) << facts.text;
    EXPECT_EQ(facts.groups, static_cast<int>(c.groups));
    EXPECT_EQ(field(facts, "Block count"), c.fs_blocks);
    // The reserve is 5 percent of the partition before the trim: 33268 blocks give 1663, where the
    // trimmed 32768 would give 1638.
    EXPECT_EQ(field(facts, "Reserved block count"), c.blocks * 5 / 100);
    EXPECT_EQ(field(facts, "Inodes per group"), c.inodes_per_group);
    EXPECT_EQ(field(facts, "Inode count"), std::uint64_t{c.inodes_per_group} * c.groups);
    EXPECT_EQ(field(facts, "Inode blocks per group"), c.table_blocks);
    EXPECT_EQ(field(facts, "Free blocks"), expected_free_blocks(c));
    // Inodes 1 to 10 are reserved and lost+found takes 11.
    EXPECT_EQ(field(facts, "Free inodes"), std::uint64_t{c.inodes_per_group} * c.groups - 11);
    EXPECT_EQ(field(facts, "Block size"), 4096u);
    EXPECT_EQ(field(facts, "First block"), 0u);
    EXPECT_EQ(facts.fields["Filesystem features"], "filetype sparse_super large_file");
    EXPECT_EQ(facts.fields["Filesystem revision #"], "1 (dynamic)");
    EXPECT_EQ(facts.fields["Filesystem volume name"], "Kelvorn data");
    EXPECT_EQ(facts.fields["Filesystem state"], "clean");
    EXPECT_EQ(facts.fields["Filesystem UUID"], "11223344-5566-4788-99aa-bbccddeeff10");
    EXPECT_EQ(field(facts, "First inode"), 11u);
    EXPECT_EQ(field(facts, "Inode size"), 128u);
    std::vector<std::uint64_t> backups;
    for (std::uint32_t g = 1; g < c.groups; ++g) {
      if (has_super(g)) backups.push_back(32768ull * g);
    }
    // Order counts too. Nine groups give copies in 1, 3, 5 and 7, at blocks 32768, 98304, 163840
    // and 229376; a single group must give an empty list.
    EXPECT_EQ(facts.backups, backups);
  }
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, CheckedFormat, ::testing::Values(512u, 4096u));

// Old bytes where the bitmaps go are overwritten, zeros included; on a fresh
// sparse image a clear inode bitmap is left a hole, which reads the same.
TEST(CheckedFormat, BitmapsAreClearWhereOldDataLayAndHolesStayHoles) {
  if (!have_tool("e2fsck")) GTEST_SKIP() << "e2fsprogs is not installed";
  constexpr std::uint64_t kGroupBytes = 32768 * kBlock;
  // With no superblock copy, group 2 starts with its block bitmap, so the inode bitmap is its
  // second block, block 65537 of the partition.
  constexpr std::uint64_t kGroup2InodeBitmap = kPartitionOffset + 2 * kGroupBytes + kBlock;  // no copies there
  for (const bool old_data : {false, true}) {
    SCOPED_TRACE(old_data ? "old data" : "fresh image");
    PartitionedDisk disk(262144 * kBlock, 512, PartitionedDisk::Kind::Image);
    if (old_data) {
      std::fstream image(disk.image_path(), std::ios::in | std::ios::out | std::ios::binary);
      const std::string junk(8 * kBlock, '\xA5');  // the tables' first blocks of each group
      for (std::uint64_t g = 0; g < 8; ++g) {
        image.seekp(static_cast<std::streamoff>(kPartitionOffset + g * kGroupBytes));
        image.write(junk.data(), static_cast<std::streamsize>(junk.size()));
      }
      // The junk must reach the file before the format opens the same image. It starts at the
      // partition, so the table in sector 0 survives.
      ASSERT_TRUE(image.flush());
    }
    RecordingHost host;
    ASSERT_TRUE(format_fixed(host, disk.disks())) << ::testing::PrintToString(host.message_texts());
    CommandResult fsck = run_command({"e2fsck", "-fn", disk.checker_name()});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;

    std::ifstream image(disk.image_path(), std::ios::binary);
    image.seekg(static_cast<std::streamoff>(kGroup2InodeBitmap));
    // Filled with ones first, so that only bytes really read can make the comparison with zeros
    // succeed.
    std::string bitmap(kBlock, '\x01');
    ASSERT_TRUE(image.read(bitmap.data(), static_cast<std::streamsize>(bitmap.size())));
    EXPECT_EQ(bitmap, std::string(kBlock, '\0'));
#ifndef _WIN32
    if (!old_data) {
      const int fd = ::open(disk.image_path().c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      // SEEK_DATA finds the next data at or after the offset, so a result at least one block
      // further on means the whole bitmap is a hole.
      const off_t data = ::lseek(fd, static_cast<off_t>(kGroup2InodeBitmap), SEEK_DATA);
      ::close(fd);
      EXPECT_GE(static_cast<std::uint64_t>(data), kGroup2InodeBitmap + kBlock) << "the clear inode bitmap is a hole";
    }
#endif
  }
}

TEST(CheckedFormat, DebugfsListsRootAndLostFound) {
  if (!have_tool("debugfs")) GTEST_SKIP() << "debugfs is not installed";
  PartitionedDisk disk(262144 * kBlock, 512, PartitionedDisk::Kind::Image);
  RecordingHost host;
  ASSERT_TRUE(format_fixed(host, disk.disks()));
  auto debugfs = [&](const std::string& request) {
    return run_command({"debugfs", "-R", request, disk.checker_name()}).output;
  };
  const std::string root = debugfs("ls -l /");
  // Inode 2, a directory with mode 0777; the 2 in brackets is the directory type kept in the entry
  // by the filetype feature.
  EXPECT_NE(root.find(" 2   40777 (2)"), std::string::npos) << root;
  EXPECT_NE(root.find(" .\n"), std::string::npos) << root;
  EXPECT_NE(root.find(" ..\n"), std::string::npos) << root;
  EXPECT_NE(root.find(" 11   40700 (2)"), std::string::npos) << root;
  EXPECT_NE(root.find("lost+found"), std::string::npos) << root;

  const std::string lost = debugfs("stat /lost+found");
  EXPECT_NE(lost.find("Size: 16384"), std::string::npos) << lost;
  EXPECT_NE(lost.find("Links: 2"), std::string::npos) << lost;
  // Counted in 512-byte units: four blocks of 4096 bytes make 32.
  EXPECT_NE(lost.find("Blockcount: 32"), std::string::npos) << lost;
  const std::string blocks = debugfs("blocks /lost+found");
  // Without a line end, find gives npos, and npos + 1 wraps to 0, so the whole text is read.
  std::istringstream in(blocks.substr(blocks.find('\n') + 1));  // after the banner line
  std::vector<std::uint64_t> list;
  for (std::uint64_t b; in >> b;) list.push_back(b);
  ASSERT_EQ(list.size(), 4u) << blocks;
  for (std::size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i], list[i - 1] + 1);

  // Inodes in use: 1, 2, 3-10 and 11, nothing else.
  for (std::uint32_t ino = 1; ino <= 13; ++ino) {
    const std::string answer = debugfs("testi <" + std::to_string(ino) + ">");
    const bool used = answer.find("is marked in use") != std::string::npos;
    EXPECT_EQ(used, ino <= 11) << ino << ": " << answer;
  }
  // Inode 1 is marked in use, yet its record must be empty.
  const std::string bad = debugfs("stat <1>");
  EXPECT_NE(bad.find("Mode:  0000"), std::string::npos) << bad;
  EXPECT_NE(bad.find("Links: 0"), std::string::npos) << bad;
}

// The kernel mounts the partition as ext2, keeps files and directories across
// a remount, and the checker stays clean afterwards.
TEST(CheckedFormat, KernelMountsAndKeepsFilesThroughALoopDevice) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices());
  for (std::uint32_t sector_size : {512u, 4096u}) {
    SCOPED_TRACE("sector size " + std::to_string(sector_size));
    const std::uint64_t length = 300 * 1024 * 1024;
    TempImage image(kPartitionOffset + length + kDiskTail, "ext2loop");
    LoopDevice loop(image.path(), sector_size);
    ASSERT_FALSE(loop.device().empty());
    const std::string name = loop.name();
    {
      // The handle lives only in this block, so it is closed before the format opens the disk
      // itself.
      auto whole = open_named_system_disk(name, true).value_or(nullptr);
      ASSERT_TRUE(whole);
      ASSERT_TRUE(write_one_partition_table(*whole, length));
      ASSERT_TRUE(ok(whole->refresh()));
      whole->settle();
    }
    // format_fixed works on drive 0, so the loop device is given that number.
    const DiskSource disks = DiskSource::system().pinned(0, name);
    RecordingHost host;
    host.allow_all = true;  // a loop device is not removable
    ASSERT_TRUE(format_fixed(host, disks, "LOOP")) << ::testing::PrintToString(host.message_texts());
    const std::string part = loop.device() + "p1";
    ASSERT_TRUE(std::filesystem::exists(part));
    // Declared before both mounts, so it is destroyed after them.
    TempDir mount_point("ext2mnt");
    Mount rw(part, mount_point.path(), "rw");
    ASSERT_TRUE(rw.mounted);
    const std::string dir = mount_point.path() + "/a/b";
    std::filesystem::create_directories(dir);
    // 1281 blocks exceed the 12 direct and 1024 single-indirect ones, so the kernel must also
    // allocate through a double-indirect block; the odd 123 bytes leave the last block partly
    // filled.
    std::string payload(5 * 1024 * 1024 + 123, '\0');
    // The pattern repeats every 251 bytes, which does not divide 4096, so neighbouring blocks
    // differ and a swap would be noticed.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 131 % 251);
    // The temporary stream closes at the end of the statement; a file still open would keep the
    // unmount from succeeding.
    std::ofstream(dir + "/data.bin", std::ios::binary) << payload;
    std::ofstream(mount_point.path() + "/hello.txt") << "hello ext2\n";
    ASSERT_TRUE(rw.unmount());

    // Mounting afresh makes the kernel read from the device and not from what it cached while
    // writing.
    Mount ro(part, mount_point.path(), "ro");
    ASSERT_TRUE(ro.mounted);
    {
      std::ifstream in(dir + "/data.bin", std::ios::binary);
      std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Compared inside EXPECT_TRUE so that a failure does not print 5 MiB.
      EXPECT_TRUE(back == payload);
      std::ifstream hello(mount_point.path() + "/hello.txt");
      std::string line;
      std::getline(hello, line);
      EXPECT_EQ(line, "hello ext2");
    }
    EXPECT_TRUE(std::filesystem::is_directory(mount_point.path() + "/lost+found"));
    ASSERT_TRUE(ro.unmount());
    // Checked only after the unmount, when the kernel has written everything out.
    CommandResult fsck = run_command({"e2fsck", "-fn", part});
    EXPECT_EQ(fsck.exit_code, 0) << fsck.output;
  }
}

}  // namespace
}  // namespace kelvorn::test
