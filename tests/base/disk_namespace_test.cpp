// SPDX-License-Identifier: GPL-3.0-or-later
// The disk namespace: drive paths, image mode and the geometry a disk reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "disk/disk.h"
#include "os/disk_namespace.h"
#include "os/image_namespace.h"
#include "tests/support/memory_device.h"
#include "tests/support/system_tools.h"
#include "tests/support/device_calls.h"

namespace kelvorn {
namespace {

// Checks how a drive number, a device path or an image file name leads to a disk. Most tests build
// a DiskSource from lambdas that hand out memory disks, so the test decides what a number opens
// and can record what was asked for. The last two go on through disk_open and read the geometry
// back, first from memory disks, then from image files in a temporary folder whose names carry the
// markers the first test parses. The tests share no state; within one, lambdas that capture by
// reference see later changes to its locals.
TEST(ImageName, NamesAndMarkers) {
  // Accepted names have a number from 0 to 19 without a leading zero, and the markers may come in
  // either order: disk3.4k.fixed.img and disk3.fixed.4k.img both give drive 3, fixed, 4096-byte
  // sectors. An unknown marker such as "big" refuses the whole name instead of being passed over.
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
    // Stops the test on a mismatch, so an empty result that gets past here was expected and the
    // next line may skip it; refused rows leave their other members at the defaults.
    ASSERT_EQ(name.has_value(), c.is_disk) << c.name;
    if (!name) continue;
    EXPECT_EQ(name->drive_number, c.number) << c.name;
    EXPECT_EQ(name->fixed, c.fixed) << c.name;
    EXPECT_EQ(name->sector_size, c.sector_size) << c.name;
  }
}

TEST(DrivePath, RoundTripsAndRefusesOthers) {
  EXPECT_EQ(physical_drive_path(7), "\\\\.\\PhysicalDrive7");
  std::uint64_t opened = 0;
  const DiskSource disks([&](int n, bool) -> std::unique_ptr<DiskDevice> {
    // Bit n records that drive n reached the opener. The final check wants exactly bits 0, 9 and
    // 19, so a refused path that still got through with another number, say 20, would show as an
    // extra bit.
    opened |= 1ull << n;
    return std::make_unique<MemoryDevice>(1 << 20);
  });
  for (int n : {0, 9, 19}) EXPECT_TRUE(disks.open_path(physical_drive_path(n), false).ok());
  for (const char* bad : {"\\\\.\\PhysicalDrive20", "\\\\.\\PhysicalDrive-1", "\\\\.\\PhysicalDrive01",
                          "\\\\.\\PhysicalDrive", "\\\\.\\PhysicalDrive1x", "/dev/sda", "\\\\.\\physicaldrive1"}) {
    EXPECT_FALSE(disks.open_path(bad, false).ok()) << bad;
  }
  EXPECT_EQ(opened, (1ull << 0) | (1ull << 9) | (1ull << 19));
}

// Sources are values: replacing one, or making another beside it, changes
// no other, and none falls back to the machine's disks.
TEST(DrivePath, AReplacedSourceNeverFallsBackToTheMachine) {
  // The size is captured by value because the inner lambda lives on in the returned source after
  // this call has ended.
  auto source_of = [](std::uint64_t size) {
    return DiskSource(
        [size](int, bool) -> std::unique_ptr<DiskDevice> { return std::make_unique<MemoryDevice>(size); });
  };
  auto size_of_drive_0 = [](const DiskSource& disks) -> std::uint64_t {
    std::unique_ptr<DiskDevice> device = disks.open(0, false).value_or(nullptr);
    DeviceInfo info;
    // Zero stands for "no disk"; it can't be mistaken for a real one here, as the memory disks are
    // 1 MiB or larger.
    return device && test::device_info(*device, &info) ? info.size_bytes : 0;
  };
  DiskSource disks = source_of(1 << 20);
  disks = source_of(2 << 20);
  EXPECT_EQ(size_of_drive_0(disks), 2u << 20);
  {
    const DiskSource inner = source_of(3 << 20);
    EXPECT_EQ(size_of_drive_0(inner), 3u << 20);
  }
  EXPECT_EQ(size_of_drive_0(disks), 2u << 20) << "the outer source is as it was";
  EXPECT_EQ(size_of_drive_0(DiskSource()), 0u) << "a source made with nothing names no disk";
}

// A memory disk the system would know as `name`.
class NamedDisk : public MemoryDevice {
 public:
  explicit NamedDisk(std::string name) : MemoryDevice(1 << 20), name_(std::move(name)) {}
  // The name is fixed when the disk is opened, so changing drive_2_is later does not rename a disk
  // already handed out.
  std::string kernel_name() const override { return name_; }

 private:
  std::string name_;
};

// A pinned number names its disk only: through a source that opens disks by
// name, that disk whatever the number names now; through one that does not,
// the number's disk while it is still that one.
TEST(PinnedSource, NamesOnlyTheDiskTheNumberNamedWhenPicked) {
  // Both openers capture by reference: assigning here between two opens is how the test swaps the
  // disk behind number 2.
  std::string drive_2_is = "sdb";  // what drive 2 names now
  std::vector<std::string> opened_by_name;
  const DiskSource::NumberOpener by_number = [&](int n, bool) -> OpenedDisk {
    if (n != 2) return system_failure({});
    return std::make_unique<NamedDisk>(drive_2_is);
  };
  const DiskSource::NameOpener by_name = [&](const std::string& name, bool) -> OpenedDisk {
    opened_by_name.push_back(name);
    return std::make_unique<NamedDisk>(name);
  };
  struct Case {
    const char* what;
    DiskSource source;
    bool by_name;
  } cases[] = {{"by number", DiskSource(by_number), false}, {"by name", DiskSource(by_number, by_name), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list and the drive's name are shared by both cases, so they are reset before each one.
    opened_by_name.clear();
    drive_2_is = "sdb";
    const DiskSource pinned = c.source.pinned(2, "sdb");
    std::unique_ptr<DiskDevice> disk = pinned.open(2, true).value_or(nullptr);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->kernel_name(), "sdb");
    EXPECT_FALSE(pinned.open(3, true).ok()) << "no other number names a disk";
    drive_2_is = "sdc";  // plugged in and pulled since: the number names another disk now
    disk = pinned.open(2, true).value_or(nullptr);
    // The number now leads to "sdc". Without a name opener the pinned source must refuse; with one
    // it must still deliver "sdb".
    EXPECT_EQ(disk != nullptr, c.by_name);
    if (disk) {
      EXPECT_EQ(disk->kernel_name(), "sdb");
    }
    // Two entries, one for the open before the swap and one for the open after it. The request for
    // drive 3 must add none, so a wrong number is refused without asking the name opener.
    const std::vector<std::string> expected_by_name =
        c.by_name ? std::vector<std::string>{"sdb", "sdb"} : std::vector<std::string>{};
    EXPECT_EQ(opened_by_name, expected_by_name);
  }
}

// A refusal says "can't open device" and, where the source knows it, why; a
// number outside 0 to 19 is not even asked for.
TEST(DiskSourceRefusal, SaysWhyWhereTheSourceKnows) {
  std::vector<int> asked;
  const DiskSource disks([&](int n, bool) -> OpenedDisk {
    asked.push_back(n);
    if (n == 1) return system_failure("/dev/sdb: Permission denied");
    return system_failure({});
  });
  struct Case {
    int number;
    const char* message;
  } cases[] = {{1, "can't open device\n/dev/sdb: Permission denied"},
               {2, "can't open device"},
               {-1, "can't open device"},
               {20, "can't open device"}};
  for (const Case& c : cases) {
    const OpenedDisk opened = disks.open(c.number, true);
    ASSERT_FALSE(opened.ok()) << c.number;
    EXPECT_EQ(opened.failure().message(), c.message) << c.number;
  }
  // Four numbers were tried but only 1 and 2 arrive: -1 and 20 are turned down before the opener
  // runs, with the same message as a failure that gives no reason.
  EXPECT_EQ(asked, (std::vector<int>{1, 2}));
  // Drive 0 is within range, so this refusal comes from the empty source and not from the number
  // check.
  const OpenedDisk none = DiskSource().open(0, false);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.failure().message(), "can't open device");
}

TEST(Geometry, FollowsTheDisk) {
  struct Case {
    std::uint64_t size;
    std::uint32_t sector;
    bool removable;
    // Whole cylinders of 255 * 63 sectors, rounded down. With 512-byte sectors a cylinder is
    // 8225280 bytes: 1998743040 is 243 of them, and the extra 12345 sectors fall short of the
    // 16065 needed for another. With 4096-byte sectors it is eight times as large, hence the
    // factor 8 in the third row. A disk of one sector has 0 cylinders.
    std::int64_t cylinders;
  } cases[] = {
      {1998743040ull + 12345 * 512, 512, true, 243},  // partial last cylinder is not counted
      {8225280ull * 3 - 512, 512, false, 2},
      {8225280ull * 8 * 100, 4096, true, 100},
      {512, 512, true, 0},
  };
  for (const Case& c : cases) {
    const DiskSource disks([&](int, bool) -> std::unique_ptr<DiskDevice> {
      return std::make_unique<MemoryDevice>(c.size, c.sector, c.removable);
    });
    PhysicalDisk disk;
    ASSERT_TRUE(disk_open(disks, 2, true, &disk));
    DiskGeometryEx geometry;
    ASSERT_TRUE(test::read_geometry(disk, &geometry));
    EXPECT_EQ(geometry.Geometry.BytesPerSector, c.sector);
    EXPECT_EQ(geometry.Geometry.TracksPerCylinder, 255u);
    EXPECT_EQ(geometry.Geometry.SectorsPerTrack, 63u);
    EXPECT_EQ(geometry.Geometry.Cylinders, c.cylinders);
    EXPECT_EQ(geometry.Geometry.MediaType, c.removable ? RemovableMedia : FixedMedia);
    // The size keeps what the cylinder count drops: the first row reports all 2005063680 bytes,
    // though 243 cylinders cover only 1998743040.
    EXPECT_EQ(geometry.DiskSize, static_cast<std::int64_t>(c.size));
    disk_close(&disk);
    EXPECT_EQ(disk.handle, nullptr);
  }
}

TEST(ImageMode, OpensTheNumberedImages) {
  test::TempDir folder("images");
  // The stream only creates the empty file, which must exist before resize_file can extend it; the
  // added bytes read as zeros.
  auto make = [&](const std::string& name, std::uint64_t size) {
    std::ofstream(folder.path() + "/" + name).close();
    std::filesystem::resize_file(folder.path() + "/" + name, size);
  };
  make("disk0.img", 64 << 20);
  make("disk3.fixed.4k.img", (128 << 20) + 100);  // a tail shorter than a sector is not part of the disk
  make("disk5.img", 1 << 20);
  make("disk5.fixed.img", 1 << 20);  // two images for drive 5: ambiguous, no disk
  make("notes.txt", 10);
  const DiskSource images = DiskSource::images(folder.path());

  PhysicalDisk disk;
  DiskGeometryEx geometry;
  ASSERT_TRUE(disk_open(images, 3, true, &disk));
  ASSERT_TRUE(test::read_geometry(disk, &geometry));
  EXPECT_EQ(geometry.Geometry.BytesPerSector, 4096u);
  EXPECT_EQ(geometry.Geometry.MediaType, FixedMedia);
  EXPECT_EQ(geometry.DiskSize, 128 << 20);
  ASSERT_TRUE(disk_open(images, 0, false, &disk));
  ASSERT_TRUE(test::read_geometry(disk, &geometry));
  EXPECT_EQ(geometry.Geometry.BytesPerSector, 512u);
  EXPECT_EQ(geometry.Geometry.MediaType, RemovableMedia);
  std::uint8_t byte = 1;
  std::size_t moved = 0;
  // Any of three outcomes is accepted as a refusal: the seek fails, the write fails, or no byte is
  // moved.
  EXPECT_FALSE(ok(disk.handle->seek(0)) && test::device_write(*disk.handle, &byte, 1, &moved) && moved == 1)
      << "a disk opened for listing must not take writes";
  EXPECT_FALSE(disk_open(images, 5, false, &disk));
  EXPECT_FALSE(disk_open(images, 1, false, &disk));
}

}  // namespace
}  // namespace kelvorn
