// SPDX-License-Identifier: GPL-3.0-or-later
// The disk namespace: drive paths, image mode and the geometry a disk reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "disk/disk.h"
#include "platform/disk_namespace.h"
#include "platform/image_namespace.h"
#include "tests/support/memory_device.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

// Checks how a drive number, a drive path or an image file name leads to a disk, and what geometry
// that disk then reports. The path and geometry tests put a scoped provider in place that answers
// with memory devices, so sizes and sector sizes come from the test. The image test works on files
// in a temporary folder, which it names through an environment variable before opening disks by
// number.
TEST(ImageName, NamesAndMarkers) {
  // Numbers run from 0 to 19 without leading zeros, and the markers may come in either order. One
  // unknown marker, as in disk1.big.img, rejects the whole name. The defaults let rejected names
  // leave out the remaining fields.
  struct Case {
    const char* name;
    bool is_disk;
    int number = 0;
    bool fixed = false;
    std::uint32_t sector_size = 512;
  } cases[] = {
      {"disk0.img", true, 0, false, 512},          {"disk19.img", true, 19, false, 512},
      {"disk3.fixed.4k.img", true, 3, true, 4096}, {"disk3.4k.fixed.img", true, 3, true, 4096},
      {"disk7.4k.img", true, 7, false, 4096},      {"disk20.img", false},
      {"disk03.img", false},                       {"disk.img", false},
      {"disk1.raw", false},                        {"disk1.big.img", false},
      {"disk-1.img", false},                       {"xdisk1.img", false},
      {"disk1.img.bak", false},
  };
  for (const Case& c : cases) {
    std::optional<ImageName> name = parse_image_name(c.name);
    ASSERT_EQ(name.has_value(), c.is_disk) << c.name;
    // Only rejected names get here without a value, since the assertion above has compared the
    // outcome with the table.
    if (!name) continue;
    EXPECT_EQ(name->drive_number, c.number) << c.name;
    EXPECT_EQ(name->fixed, c.fixed) << c.name;
    EXPECT_EQ(name->sector_size, c.sector_size) << c.name;
  }
}

TEST(DrivePath, RoundTripsAndRefusesOthers) {
  EXPECT_EQ(physical_drive_path(7), "\\\\.\\PhysicalDrive7");
  // Bit n is set when the provider is asked for drive n. The comparison at the end thus shows that
  // the refused paths were turned away before reaching the provider, not merely that they gave no
  // device.
  std::uint64_t opened = 0;
  ScopedDriveProvider provider([&](int n, bool) -> std::unique_ptr<DiskDevice> {
    opened |= 1ull << n;
    return std::make_unique<MemoryDevice>(1 << 20);
  });
  for (int n : {0, 9, 19}) EXPECT_NE(open_drive_path(physical_drive_path(n), false), nullptr);
  // 20 is one past the last drive, and 01 would be a second spelling of drive 1. The lower-case
  // path shows that case matters.
  for (const char* bad : {"\\\\.\\PhysicalDrive20", "\\\\.\\PhysicalDrive-1", "\\\\.\\PhysicalDrive01",
                          "\\\\.\\PhysicalDrive", "\\\\.\\PhysicalDrive1x", "/dev/sda", "\\\\.\\physicaldrive1"}) {
    EXPECT_EQ(open_drive_path(bad, false), nullptr) << bad;
  }
  EXPECT_EQ(opened, (1ull << 0) | (1ull << 9) | (1ull << 19));
}

TEST(DrivePath, AReplacedScopedProviderNeverFallsBackToTheMachine) {
  // Each provider has its own size, 1, 2 or 3 MiB, so the size read from drive 0 tells which one
  // answered.
  auto provider_of = [](std::uint64_t size) {
    return [size](int, bool) -> std::unique_ptr<DiskDevice> { return std::make_unique<MemoryDevice>(size); };
  };
  auto size_of_drive_0 = [] {
    std::unique_ptr<DiskDevice> device = open_drive(0, false);
    DeviceInfo info;
    return device && device->info(&info) ? info.size_bytes : 0;
  };
  auto scoped = std::make_unique<ScopedDriveProvider>(provider_of(1 << 20));
  // The new object is built before the assignment destroys the old one, so the two do not end in
  // nested order. If the old destructor simply put back what it had found at its start, it would
  // remove the newer provider.
  scoped = std::make_unique<ScopedDriveProvider>(provider_of(2 << 20));  // the old one dies after the new one
  EXPECT_EQ(size_of_drive_0(), 2u << 20);
  {
    ScopedDriveProvider inner(provider_of(3 << 20));
    EXPECT_EQ(size_of_drive_0(), 3u << 20);
  }
  EXPECT_EQ(size_of_drive_0(), 2u << 20) << "the outer provider is back in force";
  scoped.reset();
}

// A cylinder is 255 * 63 = 16065 sectors: 8225280 bytes with 512-byte sectors and eight times that
// with 4096. The first case is 243 cylinders plus 12345 sectors, the second one sector short of
// three, giving 2. DiskSize still reports the full byte count, even for the one-sector disk with 0
// cylinders.
TEST(Geometry, FollowsTheDisk) {
  struct Case {
    std::uint64_t size;
    std::uint32_t sector;
    bool removable;
    std::int64_t cylinders;
  } cases[] = {
      {1998743040ull + 12345 * 512, 512, true, 243},  // partial last cylinder is not counted
      {8225280ull * 3 - 512, 512, false, 2},
      {8225280ull * 8 * 100, 4096, true, 100},
      {512, 512, true, 0},
  };
  for (const Case& c : cases) {
    // The callback ignores the drive number, so the 2 opened below is arbitrary.
    ScopedDriveProvider provider([&](int, bool) -> std::unique_ptr<DiskDevice> {
      return std::make_unique<MemoryDevice>(c.size, c.sector, c.removable);
    });
    PhysicalDisk disk;
    ASSERT_TRUE(disk_open(2, true, &disk));
    DiskGeometryEx geometry;
    ASSERT_TRUE(disk_get_geometry(disk, &geometry));
    EXPECT_EQ(geometry.Geometry.BytesPerSector, c.sector);
    EXPECT_EQ(geometry.Geometry.TracksPerCylinder, 255u);
    EXPECT_EQ(geometry.Geometry.SectorsPerTrack, 63u);
    EXPECT_EQ(geometry.Geometry.Cylinders, c.cylinders);
    EXPECT_EQ(geometry.Geometry.MediaType, c.removable ? RemovableMedia : FixedMedia);
    EXPECT_EQ(geometry.DiskSize, static_cast<std::int64_t>(c.size));
    disk_close(&disk);
    // Closing must also clear the handle, so that the struct no longer points to the closed
    // device.
    EXPECT_EQ(disk.handle, nullptr);
  }
}

TEST(ImageMode, OpensTheNumberedImages) {
  test::TempDir folder("images");
  // Creates an empty file and then extends it to the wanted size without writing the contents.
  auto make = [&](const std::string& name, std::uint64_t size) {
    std::ofstream(folder.path() + "/" + name).close();
    std::filesystem::resize_file(folder.path() + "/" + name, size);
  };
  make("disk0.img", 64 << 20);
  make("disk3.fixed.4k.img", (128 << 20) + 100);  // a tail shorter than a sector is not part of the disk
  make("disk5.img", 1 << 20);
  make("disk5.fixed.img", 1 << 20);  // two images for drive 5: ambiguous, no disk
  make("notes.txt", 10);
  test::set_environment(kImageDirVariable, folder.path());

  PhysicalDisk disk;
  DiskGeometryEx geometry;
  ASSERT_TRUE(disk_open(3, true, &disk));
  ASSERT_TRUE(disk_get_geometry(disk, &geometry));
  EXPECT_EQ(geometry.Geometry.BytesPerSector, 4096u);
  EXPECT_EQ(geometry.Geometry.MediaType, FixedMedia);
  // The file is 100 bytes longer than this; with 4096-byte sectors those bytes make no whole
  // sector and are dropped.
  EXPECT_EQ(geometry.DiskSize, 128 << 20);
  ASSERT_TRUE(disk_open(0, false, &disk));
  ASSERT_TRUE(disk_get_geometry(disk, &geometry));
  EXPECT_EQ(geometry.Geometry.BytesPerSector, 512u);
  EXPECT_EQ(geometry.Geometry.MediaType, RemovableMedia);
  std::uint8_t byte = 1;
  std::size_t moved = 0;
  // The refusal may come at any stage: a failed seek, a failed write or a write that moves no byte
  // all satisfy this check.
  EXPECT_FALSE(disk.handle->seek(0) && disk.handle->write(&byte, 1, &moved) && moved == 1)
      << "a disk opened for listing must not take writes";
  EXPECT_FALSE(disk_open(5, false, &disk));
  // No image in the folder carries the number 1, so the open must fail.
  EXPECT_FALSE(disk_open(1, false, &disk));
  test::set_environment(kImageDirVariable, "");
}

}  // namespace
}  // namespace kelvorn
