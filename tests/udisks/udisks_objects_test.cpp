// SPDX-License-Identifier: GPL-3.0-or-later
// The udisks2 provider's reading of the service's objects, on hand-made records.
#include <gtest/gtest.h>

#include "os/disk_namespace.h"
#include "base/seams.h"
#include "os/udisks2/udisks_client.h"
#include "os/udisks2/udisks_objects.h"
#include "os/udisks2/udisks_provider.h"

namespace kelvorn {
namespace {

// The helpers build object paths from these two prefixes, and the expectations build theirs the
// same way, so a block or drive is always named by its full path and not by its kernel name alone.
const std::string kBlocks = "/org/freedesktop/UDisks2/block_devices/";
const std::string kDrives = "/org/freedesktop/UDisks2/drives/";

// An empty drive becomes "/", the object path udisks2 gives for "no drive". Loop devices and
// partitions are built that way. The flags stay at their defaults, and callers set the ones they
// need.
UdisksBlock disk_block(const std::string& name, std::uint64_t size, const std::string& drive) {
  UdisksBlock block;
  block.path = kBlocks + name;
  block.device = "/dev/" + name;
  block.size = size;
  block.drive = drive.empty() ? "/" : kDrives + drive;
  return block;
}

// The table field holds the object path of the disk's own block. Besides the similar name, it is
// the record's only link to the disk, since the drive is left as "/".
UdisksBlock partition_block(const std::string& disk, const std::string& name) {
  UdisksBlock block = disk_block(name, 1 << 20, "");
  block.is_partition = true;
  block.table = kBlocks + disk;
  return block;
}

// Each call builds a fresh set, so a test may change its copy without touching the others.
UdisksObjects machine() {
  UdisksObjects objects;
  UdisksBlock loop = disk_block("loop3", 256 << 20, "");
  loop.is_loop = true;
  UdisksBlock other_loop = disk_block("loop10", 64 << 20, "");
  other_loop.is_loop = true;
  UdisksBlock sdb1 = partition_block("sdb", "sdb1");
  sdb1.has_filesystem = true;
  sdb1.mount_points = {"/media/u/STICK"};
  UdisksBlock sdb2 = partition_block("sdb", "sdb2");
  sdb2.has_filesystem = true;  // not mounted
  UdisksBlock sdb5 = partition_block("sdb", "sdb5");
  sdb5.has_swap = true;
  sdb5.swap_active = true;
  UdisksBlock sda1 = partition_block("sda", "sda1");
  sda1.has_filesystem = true;
  sda1.mount_points = {"/"};
  // The order matters twice. sdb stands before sda, so the sorted result has to come from
  // whole_disks. loop3 sits at index 4, which WhatIsInUseOnADisk edits by number, so new blocks
  // belong after it. The ull keeps 16 << 30 from overflowing a 32-bit int.
  objects.blocks = {disk_block("sdb", 16ull << 30, "Stick"), sdb1, sdb2, sdb5, loop, other_loop,
                    disk_block("sda", 500ull << 30, "Ssd"), sda1, disk_block("sdc", 0, "Reader"),
                    disk_block("sr0", 0, "Optical")};
  // The last two flags are removable and media_removable. sr0 names a drive "Optical" that has no
  // record here.
  objects.drives = {{kDrives + "Stick", "Acme", "Flash", "A1B2", true, false},
                    {kDrives + "Ssd", "ATA", "Fast SSD", "S3", false, false},
                    {kDrives + "Reader", "Generic", "Card Reader", "", false, true}};
  return objects;
}

TEST(UdisksObjects, WholeDisksAreTheDrivesBlocksWithAMedium) {
  // The empty list names no loop devices, so loop3 and loop10 stay out although both have a size.
  std::vector<UdisksDisk> disks = whole_disks(machine(), {});
  ASSERT_EQ(disks.size(), 2u);  // the empty card reader and the empty optical drive hold nothing
  EXPECT_EQ(disks[0].kernel_name, "sda");
  EXPECT_FALSE(disks[0].removable);
  EXPECT_EQ(disks[1].kernel_name, "sdb");
  EXPECT_EQ(disks[1].device, "/dev/sdb");
  EXPECT_EQ(disks[1].block_path, kBlocks + "sdb");
  EXPECT_EQ(disks[1].size, 16ull << 30);
  EXPECT_TRUE(disks[1].removable);
  EXPECT_EQ(disks[1].vendor + "|" + disks[1].model + "|" + disks[1].serial, "Acme|Flash|A1B2");
}

TEST(UdisksObjects, RemovableWhenTheDriveOrItsMediumIs) {
  struct Case {
    bool removable, media_removable, expected;
  };
  // The result is the OR of both flags: false and true gives true, and only false with false gives
  // false.
  for (Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}, Case{true, true, true}}) {
    UdisksObjects objects;
    objects.blocks = {disk_block("sdb", 1 << 30, "D")};
    objects.drives = {{kDrives + "D", "", "", "", c.removable, c.media_removable}};
    ASSERT_EQ(whole_disks(objects, {}).size(), 1u);
    EXPECT_EQ(whole_disks(objects, {})[0].removable, c.expected) << c.removable << c.media_removable;
  }
}

TEST(UdisksObjects, LoopDevicesOnlyThroughTheTestSeam) {
  // loop7 matches no block in machine(), so the name adds nothing and only sda and sdb remain.
  EXPECT_EQ(whole_disks(machine(), {"loop7"}).size(), 2u);
  // The names are given in reverse, so the order checked below can't come from this list.
  // Comparing plain text would put loop10 first, since '1' sorts before '3'.
  std::vector<UdisksDisk> disks = whole_disks(machine(), {"loop10", "loop3"});
  ASSERT_EQ(disks.size(), 4u);
  EXPECT_EQ(disks[0].kernel_name, "loop3");  // natural order: loop3 before loop10
  EXPECT_EQ(disks[1].kernel_name, "loop10");
  EXPECT_FALSE(disks[0].removable);
  // A partition of a loop device is never a disk, even when named.
  UdisksObjects objects;
  // The block has a size, is a loop device and is named in the list, so being a partition is what
  // must keep it out.
  UdisksBlock part = partition_block("loop3", "loop3p1");
  part.is_loop = true;
  objects.blocks = {part};
  EXPECT_TRUE(whole_disks(objects, {"loop3p1"}).empty());
}

TEST(UdisksObjects, ADriveSeenTwiceIsOneDisk) {
  UdisksObjects objects;
  objects.blocks = {disk_block("sdc", 1 << 30, "D"), disk_block("sdb", 1 << 30, "D")};
  objects.drives = {{kDrives + "D", "", "", "", true, false}};
  // Only the count is checked; which of the two names is kept is left open.
  ASSERT_EQ(whole_disks(objects, {}).size(), 1u);
}

TEST(UdisksObjects, WhatIsInUseOnADisk) {
  UdisksObjects objects = machine();
  DiskInUse use = disk_in_use(objects, kBlocks + "sdb");
  // sdb2 has a filesystem but no mount point, so it doesn't count, and sda1 is mounted but belongs
  // to the other disk.
  ASSERT_EQ(use.mounted.size(), 1u);
  EXPECT_EQ(use.mounted[0]->device, "/dev/sdb1");
  ASSERT_EQ(use.swapping.size(), 1u);
  EXPECT_EQ(use.swapping[0]->device, "/dev/sdb5");
  EXPECT_TRUE(disk_in_use(objects, kBlocks + "loop3").empty());
  // A filesystem on the whole disk (no table) counts as well.
  objects.blocks[4].has_filesystem = true;
  // Index 4 is loop3 in machine(). The same call found nothing in use before this edit.
  objects.blocks[4].mount_points = {"/mnt"};
  ASSERT_EQ(disk_in_use(objects, kBlocks + "loop3").mounted.size(), 1u);
}

TEST(UdisksObjects, PartitionsShownForADisk) {
  // Unlike disk_in_use, this also lists partitions that are idle: sdb2 appears although it is not
  // mounted.
  EXPECT_EQ(partitions_shown(machine(), kBlocks + "sdb"), (std::vector<std::string>{"sdb1", "sdb2", "sdb5"}));
  EXPECT_TRUE(partitions_shown(machine(), kBlocks + "loop3").empty());
}

TEST(UdisksObjects, KernelNamesAndTheSeamsList) {
  EXPECT_EQ(kernel_name_of_device("/dev/sdb"), "sdb");
  EXPECT_EQ(kernel_name_of_device("/dev/mapper/x"), "");
  EXPECT_EQ(kernel_name_of_device("sdb"), "");
  // The empty item, a name that is not a loop device and "loop" without a number are dropped; the
  // others keep their order.
  EXPECT_EQ(loop_names_from("loop3,loop10,,sda,loop"), (std::vector<std::string>{"loop3", "loop10"}));
  // A null pointer is what getenv returns for an unset variable, and it reads as an empty list.
  EXPECT_TRUE(loop_names_from(nullptr).empty());
}

// main() reads the image folder and the loop names with the rest of its context;
// the front ends' disk access takes them from there, not from the environment.
TEST(UdisksObjects, TheRunContextCarriesTheImageFolderAndTheLoopNames) {
  // The lookup is passed in as a function, so the test sets variables without changing the
  // process's environment. Wrapping name in std::string compares the characters; two char pointers
  // would compare addresses.
  const RunContext set = read_run_context([](const char* name) -> const char* {
    if (std::string(name) == kImageDirVariable) return "/srv/disks";
    if (std::string(name) == kUdisksLoopsVariable) return "loop3,loop7";
    return nullptr;
  });
  EXPECT_EQ(set.image_folder, "/srv/disks");
  EXPECT_EQ(set.udisks_loops, "loop3,loop7");
  const RunContext unset = read_run_context([](const char*) -> const char* { return nullptr; });
  EXPECT_EQ(unset.image_folder, "");
  EXPECT_EQ(unset.udisks_loops, "");
  // Image mode opens the image files directly, whatever the user: no service is asked.
  FrontEndDiskAccess images(set);
  EXPECT_EQ(images.access(), DiskAccess::Direct);
}

TEST(UdisksClient, RefusalsByPolkitReadNotAuthorized) {
  struct Case {
    const char* name;
    const char* message;
    const char* expected;
  };
  // The three NotAuthorized names give "not authorized", with the message in brackets when there
  // is one. Other errors fall back in steps: the message ("target is busy"), then the error's name
  // when the message is empty, then a fixed sentence when both are.
  const Case cases[] = {
      {"org.freedesktop.UDisks2.Error.NotAuthorized", "Not authorized to perform operation",
       "not authorized (Not authorized to perform operation)"},
      {"org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", "", "not authorized"},
      {"org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", "Dismissed", "not authorized (Dismissed)"},
      {"org.freedesktop.UDisks2.Error.DeviceBusy", "target is busy", "target is busy"},
      {"org.freedesktop.DBus.Error.NoReply", "", "org.freedesktop.DBus.Error.NoReply"},
      {"", "", "no answer from the udisks2 service"},
  };
  for (const Case& c : cases) EXPECT_EQ(udisks_error_text(c.name, c.message), c.expected) << c.name;
}

TEST(UdisksProvider, RootAndImagesDirectOthersThroughTheService) {
  struct Case {
    bool root, image_mode, udisks;
    DiskAccess expected;
  };
  // Root or image mode gives Direct whether or not the service is there. The udisks flag decides
  // only when both are false: Udisks with it, None without.
  const Case cases[] = {
      {true, false, true, DiskAccess::Direct},   {true, false, false, DiskAccess::Direct},
      {false, true, true, DiskAccess::Direct},   {false, true, false, DiskAccess::Direct},
      {false, false, true, DiskAccess::Udisks},  {false, false, false, DiskAccess::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_disk_access(c.root, c.image_mode, c.udisks), c.expected) << c.root << c.image_mode << c.udisks;
  }
}

}  // namespace
}  // namespace kelvorn
