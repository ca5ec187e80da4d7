// SPDX-License-Identifier: GPL-3.0-or-later
// System mode: which block devices are disks, their numbering, the volumes on a
// disk, and (as root, on loop devices) the table written under mounted
// filesystems and the kernel's partitions kept in step.
#include <fcntl.h>
#include <sys/mount.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "job/format_entries.h"
#include "ext2/format_ext2.h"
#include "disk/disk.h"
#include "job/disk_list.h"
#include "disk/disk_session.h"
#include "os/linux/block_device.h"
#include "base/busy_wait.h"
#include "os/linux/disk_enumeration.h"
#include "os/disk_namespace.h"
#include "os/linux/kernel_partitions.h"
#include "os/volumes.h"
#include "tests/support/partitioned_disk.h"
#include "tests/support/recording_host.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"
#include "tests/support/device_calls.h"

namespace kelvorn {
namespace {

// Runs of digits compare as numbers, so loop2 comes before loop10 and nvme2n1 before nvme10n1,
// where plain string order would put the 10 first.
TEST(DiskEnumeration, NaturalOrderOfKernelNames) {
  std::vector<std::string> names = {"vda", "loop10", "sdb", "loop2", "nvme0n1", "sda", "loop0", "nvme10n1", "nvme2n1"};
  std::sort(names.begin(), names.end(), natural_less);
  EXPECT_EQ(names, (std::vector<std::string>{"loop0", "loop2", "loop10", "nvme0n1", "nvme2n1", "nvme10n1", "sda", "sdb",
                                             "vda"}));
}

TEST(DiskEnumeration, IdentityFromSysfs) {
  test::TempDir sys("sysblock");
  std::filesystem::create_directories(sys.path() + "/sdb/device");
  // vda gets no device directory, so its vendor and model must come back empty instead of failing
  // the call.
  std::filesystem::create_directories(sys.path() + "/vda");
  // The kernel pads SCSI vendor and model with blanks.
  std::ofstream(sys.path() + "/sdb/device/vendor") << "SanDisk \n";
  std::ofstream(sys.path() + "/sdb/device/model") << "Ultra           \n";
  const DiskIdentity stick = system_disk_identity(sys.path(), "sdb");
  EXPECT_EQ(stick.vendor, "SanDisk");
  EXPECT_EQ(stick.model, "Ultra");
  EXPECT_EQ(stick.serial, "");
  EXPECT_EQ(stick.device, "/dev/sdb");
  const DiskIdentity bare = system_disk_identity(sys.path(), "vda");
  EXPECT_EQ(bare.vendor + bare.model, "");
  EXPECT_EQ(bare.device, "/dev/vda");
}

TEST(DiskEnumeration, WhichEntriesAreDisks) {
  test::TempDir sys("sysblock");
  // Builds one sysfs entry. The type file is written just for a non-empty type, so the cases with
  // "" check an entry that has no such file at all.
  auto add = [&](const std::string& name, const std::string& size, const std::string& type = "") {
    std::filesystem::create_directories(sys.path() + "/" + name + "/device");
    std::ofstream(sys.path() + "/" + name + "/dev") << "8:0\n";
    std::ofstream(sys.path() + "/" + name + "/size") << size << "\n";
    if (!type.empty()) std::ofstream(sys.path() + "/" + name + "/device/type") << type << "\n";
  };
  // A size of 0 rules an entry out whatever its name (loop0, sdc), while loop3 with a size is
  // listed. Type 5 rules out sdd although its name and size would pass. zram0, ram0, dm-0 and
  // md127 have a size and no type, so their names alone must keep them off the list.
  struct Case {
    const char* name;
    const char* size;
    const char* type;
    bool listed;
  } cases[] = {
      {"sda", "1953525168", "0", true}, {"vda", "83886080", "", true}, {"loop3", "2097152", "", true},
      {"mmcblk0", "31116288", "", true}, {"loop0", "0", "", false},   {"sdc", "0", "0", false},
      {"sr0", "2097152", "5", false},    {"sdd", "2097152", "5", false}, {"zram0", "8388608", "", false},
      {"ram0", "8192", "", false},       {"dm-0", "8192", "", false},  {"md127", "8192", "", false},
  };
  for (const Case& c : cases) add(c.name, c.size, c.type);
  for (const Case& c : cases) EXPECT_EQ(is_listed_disk(sys.path(), c.name), c.listed) << c.name;
  EXPECT_FALSE(is_listed_disk(sys.path(), "missing"));
}

TEST(Volumes, MountinfoLinesOfTheDisk) {
  // The third field is the device's major:minor number, which decides whether a line belongs to
  // the disk. The kernel writes a blank in a mount point as \040, which must be decoded. The last
  // line is a second mount of 8:21, a bind mount of a subdirectory, and counts as a volume of its
  // own.
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
      "30 22 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
      "31 22 8:21 / /mnt/data rw - ext2 /dev/sdb5 rw\n"
      "32 22 0:45 / /tmp rw - tmpfs tmpfs rw\n"
      "33 31 8:21 /sub /mnt/bind rw - ext2 /dev/sdb5 rw\n";
  // The numbers stand for the disk and two of its partitions. 8:1 is a prefix of 8:16 and 8:17 but
  // another device, so whole numbers must be compared. Of five lines three remain, in the order of
  // the text.
  std::vector<MountedVolume> volumes = volumes_in_mountinfo(mountinfo, {"8:16", "8:17", "8:21"});
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[0].mount_point, "/media/usb stick");
  EXPECT_EQ(volumes[0].device, "8:17");
  EXPECT_EQ(volumes[1].mount_point, "/mnt/data");
  EXPECT_EQ(volumes[2].mount_point, "/mnt/bind");
}

// A loop device over a fresh image, reached through the system namespace.
class LoopDisk : public ::testing::Test {
 protected:
  // The image must exist before the loop device is attached to it, and the name is known only
  // after that. The opener ignores the drive number and reads name_ at each call; a failed open
  // becomes a null device.
  void SetUp() override {
    KELVORN_SKIP_UNLESS(test::needs_loop_devices());
    image_ = std::make_unique<test::TempImage>(256ull << 20);
    loop_ = std::make_unique<test::LoopDevice>(image_->path());
    ASSERT_FALSE(loop_->device().empty());
    name_ = loop_->name();
    disks_ = DiskSource(
        [this](int, bool w) -> std::unique_ptr<DiskDevice> { return BlockDevice::open(name_, w).value_or(nullptr); });
  }
  // Runs before the members are destroyed, so file systems and swap let go of the loop device
  // while it still exists. Results are ignored because a test may already have unmounted a
  // directory or switched the swap off.
  void TearDown() override {
    for (const std::string& dir : mounts_) umount2(dir.c_str(), 0);
    for (const std::string& swap : swaps_) test::run_command({"swapoff", swap});
  }

  // Writes an equal-split table of `n` partitions (all FAT32 type) and refreshes,
  // as a run does: through a session (the disk locked, a probe of it waited
  // for), handed back at the end.
  bool partition(int n) {
    // A disk that cannot be opened or locked leaves the session null, which the next check turns
    // into false.
    std::unique_ptr<DiskSession> session = DiskSession::open(open_for_formatting(disks_, 0), 0).value_or(nullptr);
    DiskGeometryEx geometry;
    if (!session || !test::read_geometry(session->disk(), &geometry)) return false;
    PhysicalDisk& disk = session->disk();
    PartitionPlan plan;
    plan.count = n;
    PartitionLayout layout;
    std::string reason;
    if (!test::equal_layout(plan, geometry.Geometry, &layout, &reason)) return false;
    // The chain stops at the first failure, so no layout is written after a refused disk_create.
    // The result is kept, not returned at once, because the disk has to be handed back after a
    // failed write too.
    const bool written = ok(disk_create(disk, disk_signature)) && ok(disk_update_properties(disk)) &&
                         ok(disk_set_layout(disk, layout, disk_signature)) && ok(disk_update_properties(disk));
    disk_pause(disk);
    // hand_back_disk stands first so that && cannot skip it when written is false.
    return hand_back_disk(session) && written;
  }
  bool open(PhysicalDisk* disk) { return disk_open(disks_, 0, true, disk); }
  // Makes an ext2 file system on primary partition `number` with our own writer
  // and mounts it.
  std::string mount_partition(int number) {
    // The kernel puts a p between a disk name ending in a digit and the partition number: loop3
    // and 2 give /dev/loop3p2. The number counts from 1 here, while format_ext2 below takes an
    // index from 0.
    std::string part = "/dev/" + name_ + "p" + std::to_string(number);
    test::RecordingHost host;
    host.allow_all = true;
    EXPECT_TRUE(format_ext2(host, disks_, 0, number - 1, "T" + std::to_string(number)));
    std::string dir = dir_.path() + "/m" + std::to_string(number);
    std::filesystem::create_directory(dir);
    test::CommandResult r = test::run_command({"mount", part, dir});
    // An ASSERT cannot be used in a function that returns a value, so the test goes on after a
    // failed mount; the directory is still recorded, and unmounting it in TearDown then just
    // fails.
    EXPECT_EQ(r.exit_code, 0) << r.output;
    mounts_.push_back(dir);
    return dir;
  }

  // Declared before loop_ because members are destroyed in reverse order: the loop device goes
  // first, then the image behind it.
  std::unique_ptr<test::TempImage> image_;
  std::unique_ptr<test::LoopDevice> loop_;
  DiskSource disks_;  // every drive number names the loop device
  std::string name_;
  test::TempDir dir_{"mounts"};
  std::vector<std::string> mounts_;
  std::vector<std::string> swaps_;
};

TEST_F(LoopDisk, ListedAndOpenedInSystemMode) {
  std::vector<std::string> names = system_disk_names();
  auto it = std::find(names.begin(), names.end(), name_);
  ASSERT_NE(it, names.end()) << name_ << " is not listed";
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), natural_less));
  // A drive number in system mode is the position in the sorted name list, so the index found
  // above must open this same loop device.
  std::unique_ptr<DiskDevice> device =
      DiskSource::system().open(static_cast<int>(it - names.begin()), false).value_or(nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->kernel_name(), name_);
  DeviceInfo info;
  ASSERT_TRUE(test::device_info(*device, &info));
  EXPECT_EQ(info.size_bytes, 256ull << 20);
  EXPECT_EQ(info.sector_size, 512u);
  EXPECT_FALSE(info.removable);
}

TEST_F(LoopDisk, APinnedNumberNamesOnlyTheDiskItWasListedAs) {
  int chosen = -1;
  std::vector<DiskListEntry> listed = list_disks(disks_, true, &chosen);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed[0].kernel_name, name_);
  // disks_ itself would answer to any number, so the refusal of number 0 below can come only from
  // the pin.
  const DiskSource pin = disks_.pinned(7, name_);
  std::unique_ptr<DiskDevice> device = pin.open(7, true).value_or(nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->kernel_name(), name_);
  EXPECT_FALSE(pin.open(0, false).ok()) << "no other number names a disk during the run";
}

TEST_F(LoopDisk, TransfersAndZeroRangeOnTheBlockDevice) {
  std::unique_ptr<BlockDevice> device = BlockDevice::open(name_, true).value_or(nullptr);
  ASSERT_NE(device, nullptr);
  std::vector<std::uint8_t> data(8192, 0x3C), back(8192);
  std::size_t moved = 0;
  ASSERT_TRUE(ok(device->seek(200ull << 20)));
  ASSERT_TRUE(test::device_write(*device, data.data(), data.size(), &moved));
  ASSERT_EQ(moved, data.size());
  // Zeroes bytes 1024 to 5119 of the 8192 just written; the loop below expects 0x3C on both sides
  // of that range.
  ASSERT_TRUE(device->zero_range((200ull << 20) + 1024, 4096));
  EXPECT_FALSE(device->zero_range(100, 512)) << "not on 512-byte boundaries";
  ASSERT_TRUE(ok(device->flush()));
  ASSERT_TRUE(ok(device->seek(200ull << 20)));
  ASSERT_TRUE(test::device_read(*device, back.data(), back.size(), &moved));
  for (std::size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], i >= 1024 && i < 5120 ? 0 : 0x3C) << i;
  // One sector before the end of the disk: of the 8192 bytes offered next, 512 fit. The write
  // still counts as successful, so a caller has to look at the moved count.
  ASSERT_TRUE(ok(device->seek((256ull << 20) - 512)));
  ASSERT_TRUE(test::device_write(*device, data.data(), data.size(), &moved));
  EXPECT_EQ(moved, 512u) << "the end of the disk cuts a write short";
  EXPECT_FALSE(BlockDevice::open("../" + name_, false).ok());
  EXPECT_FALSE(BlockDevice::open(name_ + "p1", false).ok()) << "partitions are no disks";
}

// A run holds the disk's claim; the kernel then refuses to zero pages of its
// cache that a write just before left unwritten. The range is zeroed all the
// same, on the medium, and the bytes around it keep what was written.
TEST_F(LoopDisk, ZeroRangeNextToAFreshWriteOnAClaimedDisk) {
  std::unique_ptr<BlockDevice> device = BlockDevice::open(name_, true).value_or(nullptr);
  ASSERT_NE(device, nullptr);
  // udev may still be probing the disk after the test before: waited for as a run waits.
  std::string why;
  // A refusal because someone else holds the disk is tried again; any other refusal ends the wait
  // at once. The last reason stays in why for the message of the assertion.
  const Attempt locked = retry_while_busy(
      [&] {
        const Outcome refused = device->lock_exclusive();
        if (ok(refused)) return Attempt::Done;
        why = refused->reason;
        return held_elsewhere(why) ? Attempt::Busy : Attempt::Failed;
      },
      BusyWait{});
  ASSERT_EQ(locked, Attempt::Done) << why;
  const std::uint64_t base = 100ull << 20;
  // With 4096-byte pages, the first case runs from 512 to 3146752, which is 1024 bytes into page
  // 768. The second covers pages 1 and 2, the third stays within page 0 (1024 to 3072), and the
  // fourth crosses from page 0 into page 1 (3584 to 4608).
  struct Case {
    std::uint64_t from, length;  // bytes after base
  } cases[] = {
      {512, 3 * 1024 * 1024 + 512},  // both ends partway into a page
      {4096, 8192},                  // whole pages only
      {1024, 2048},                  // inside one page
      {3584, 1024},                  // across one page boundary, no whole page
  };
  // 4 MiB reaches past the end of the longest range, so bytes behind each range are checked as
  // well.
  const std::size_t span = 4u << 20;
  std::vector<std::uint8_t> data(span, 0x5A), back(span);
  for (const Case& c : cases) {
    SCOPED_TRACE("zeroing " + std::to_string(c.length) + " bytes at +" + std::to_string(c.from));
    std::size_t moved = 0;
    ASSERT_TRUE(ok(device->seek(base)));
    // Filling the whole span again removes the zeros of the case before. There must be no flush
    // between this write and zero_range, or the pages would no longer be unwritten and the test
    // would miss its point.
    ASSERT_TRUE(test::device_write(*device, data.data(), span, &moved));
    ASSERT_EQ(moved, span);
    ASSERT_TRUE(device->zero_range(base + c.from, c.length));
    ASSERT_TRUE(ok(device->flush()));
    // Reads past the page cache, after the flush, so that the comparison sees the medium and not
    // what the cache holds.
    ASSERT_TRUE(ok(device->read_uncached(base, back.data(), span)));
    for (std::size_t i = 0; i < span; ++i) {
      ASSERT_EQ(back[i], i >= c.from && i < c.from + c.length ? 0 : 0x5A) << i;
    }
  }
}

TEST_F(LoopDisk, StalePartitionsGoAwayWithTheNewTable) {
  ASSERT_TRUE(partition(8));
  EXPECT_EQ(partitions_in_sysfs(name_).size(), 9u);  // 3 primaries, the extended stub, 5 logicals
  // Going from 8 partitions to 2 must make the kernel drop the old extended stub and the logicals,
  // not just add or resize entries.
  ASSERT_TRUE(partition(2));
  std::vector<KernelPartition> shown = partitions_in_sysfs(name_);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].number, 1);
  EXPECT_EQ(shown[1].number, 2);
}

TEST_F(LoopDisk, MountedFilesystemsAreUnmountedBeforeTheTableIsWritten) {
  ASSERT_TRUE(partition(3));
  mount_partition(1);
  mount_partition(3);
  ASSERT_EQ(volumes_on_disk(name_).size(), 2u);
  // Nothing is unmounted by the test itself; writing the new table has to do it, or partition
  // would return false.
  ASSERT_TRUE(partition(5));
  EXPECT_TRUE(volumes_on_disk(name_).empty());
  // Three primaries, the extended stub and two logicals make 6.
  EXPECT_EQ(partitions_in_sysfs(name_).size(), 6u);
}

TEST_F(LoopDisk, ABusyFilesystemStopsTheTableWrite) {
  ASSERT_TRUE(partition(2));
  std::string dir = mount_partition(2);
  // An open file keeps the file system busy, so it cannot be unmounted. The :: is needed because
  // the fixture's own open would hide the system call.
  int busy = ::open((dir + "/held").c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(busy, 0);

  PhysicalDisk disk;
  DiskGeometryEx geometry;
  ASSERT_TRUE(open(&disk));
  ASSERT_TRUE(test::read_geometry(disk, &geometry));
  PartitionLayout before;
  ASSERT_TRUE(test::read_layout(disk, &before));
  EXPECT_FALSE(ok(disk_create(disk, disk_signature))) << "a filesystem stayed mounted";
  PartitionLayout after;
  ASSERT_TRUE(test::read_layout(disk, &after));
  EXPECT_TRUE(before == after) << "the table must be untouched";
  EXPECT_EQ(volumes_on_disk(name_).size(), 1u);
  ::close(busy);
  // With the file closed, the same disk handle gets through: the earlier refusal leaves nothing
  // behind that would need a new open.
  EXPECT_TRUE(ok(disk_create(disk, disk_signature)));
  EXPECT_TRUE(volumes_on_disk(name_).empty());
}

// Swap is not a mounted file system and does not show up among the volumes, so it needs its own
// check before a table is written.
TEST_F(LoopDisk, SwapInUseStopsTheTableWrite) {
  if (!test::have_tool("mkswap") || !test::have_tool("swapon")) GTEST_SKIP() << "mkswap or swapon is not installed";
  ASSERT_TRUE(partition(2));
  std::string part = "/dev/" + name_ + "p2";
  ASSERT_EQ(test::run_command({"mkswap", part}).exit_code, 0);
  test::CommandResult on = test::run_command({"swapon", part});
  if (on.exit_code != 0) GTEST_SKIP() << "swapon is not allowed here: " << on.output;
  // Recorded before the first check, so that TearDown switches the swap off even if an assertion
  // ends the test early.
  swaps_.push_back(part);
  EXPECT_EQ(swaps_on_disk(name_), std::vector<std::string>{part});
  PhysicalDisk disk;
  ASSERT_TRUE(open(&disk));
  EXPECT_FALSE(ok(disk_create(disk, disk_signature)));
  test::run_command({"swapoff", part});
  EXPECT_TRUE(swaps_on_disk(name_).empty());
  EXPECT_TRUE(ok(disk_create(disk, disk_signature)));
}

}  // namespace
}  // namespace kelvorn
