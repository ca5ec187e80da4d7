// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the table to a disk and reading it back: memory disks, image files
// judged by sfdisk, and loop devices judged by the kernel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "disk/disk.h"
#include "disk/partition_table.h"
#include "platform/disk_settle.h"
#include "platform/disk_namespace.h"
#include "tests/support/fault_device.h"
#include "platform/image_device.h"
#include "platform/kernel_partitions.h"
#include "platform/le.h"
#include "tests/support/memory_device.h"
#include "tests/support/image_partitions.h"
#include "tests/support/partitioned_disk.h"
#include "tests/support/served_disk.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

// Disks of 130 (512-byte sectors) and 32 (4096-byte sectors) whole cylinders and a bit.
std::uint64_t disk_size_for(std::uint32_t sector_size) {
  return sector_size == 512 ? 1073741824ull : 2147483648ull + 12 * 4096;
}

struct Table {
  DriveLayoutInformationEx layout;
  std::vector<std::uint64_t> table_sectors;  // sector 0 and every EBR
};

// Builds the equal-split layout of `n` partitions (types alternate) for the disk.
Table table_for(int n, const DiskGeometryEx& geometry) {
  PartitionPlan plan;
  plan.count = n;
  for (int k = 0; k < 8; ++k) plan.types[k] = k % 2;
  std::string reason;
  Table table;
  EXPECT_TRUE(test::equal_layout(plan, geometry.Geometry, &table.layout, &reason)) << reason;
  table.table_sectors.push_back(0);
  const std::uint64_t track = bytes_per_track(geometry.Geometry);
  for (int k = 3; n > 4 && k < n; ++k) {
    table.table_sectors.push_back((table.layout.PartitionEntry[slot_entry_index(k, n)].StartingOffset - track) /
                                  geometry.Geometry.BytesPerSector);
  }
  return table;
}

bool write_table(PhysicalDisk& disk, const Table& table) {
  return disk_create(disk, disk_signature) &&
         disk_set_layout(disk, table.layout, layout_request_bytes(table.layout.PartitionCount));
}

void expect_same_layout(const DriveLayoutInformationEx& read, const DriveLayoutInformationEx& built) {
  ASSERT_EQ(read.PartitionCount, built.PartitionCount);
  for (std::uint32_t o = 0; o < built.PartitionCount; ++o) {
    const PartitionInformationEx &r = read.PartitionEntry[o], &b = built.PartitionEntry[o];
    EXPECT_EQ(r.StartingOffset, b.StartingOffset) << "entry " << o;
    EXPECT_EQ(r.PartitionLength, b.PartitionLength) << "entry " << o;
    EXPECT_EQ(r.Mbr.HiddenSectors, b.Mbr.HiddenSectors) << "entry " << o;
    EXPECT_EQ(r.Mbr.PartitionType, b.Mbr.PartitionType) << "entry " << o;
  }
  EXPECT_EQ(std::memcmp(&read, &built, sizeof read), 0) << "every other field, the header and the unused room";
}

class TableRoundTrip : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(TableRoundTrip, EveryCountReadsBackAndTouchesOnlyTableSectors) {
  const std::uint32_t sector_size = GetParam();
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE("partitions: " + std::to_string(n));
    MemoryDevice device(disk_size_for(sector_size), sector_size, true, MemoryDevice::Background::Pattern);
    FaultScript script;
    const DiskSource served = test::served_disk(device, script);
    PhysicalDisk disk;
    DiskGeometryEx geometry;
    ASSERT_TRUE(disk_open(served, 1, true, &disk));
    ASSERT_TRUE(disk_get_geometry(disk, &geometry));
    Table table = table_for(n, geometry);
    ASSERT_TRUE(write_table(disk, table));
    ASSERT_TRUE(disk_update_properties(disk));
    disk_pause(disk);
    disk_close(&disk);

    // A fresh handle, as the formatters open one, finds the same layout.
    ASSERT_TRUE(disk_open(served, 1, false, &disk));
    DriveLayoutInformationEx read;
    ASSERT_TRUE(disk_get_layout(disk, &read));
    expect_same_layout(read, table.layout);

    // Only whole table sectors were written, and sector 0 kept its boot code.
    std::set<std::uint64_t> allowed(table.table_sectors.begin(), table.table_sectors.end());
    for (const DeviceRecord& w : script.writes()) {
      EXPECT_EQ(w.position % sector_size, 0u);
      EXPECT_EQ(w.length, sector_size);
      EXPECT_TRUE(allowed.count(w.position / sector_size)) << "write at " << w.position;
    }
    EXPECT_EQ(device.first_changed(0, 440), 440u) << "boot code";
    for (std::uint64_t position = 0;;) {
      position = device.first_changed(position, disk_size_for(sector_size));
      if (position == disk_size_for(sector_size)) break;
      ASSERT_TRUE(allowed.count(position / sector_size)) << "byte changed at " << position;
      position = (position / sector_size + 1) * sector_size;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, TableRoundTrip, ::testing::Values(512u, 4096u));

TEST(TableIo, EmptyDiskAndFreshTable) {
  MemoryDevice device(64 << 20);
  FaultScript script;
  const DiskSource served = test::served_disk(device, script);
  PhysicalDisk disk;
  DriveLayoutInformationEx layout;
  ASSERT_TRUE(disk_open(served, 0, true, &disk));
  ASSERT_TRUE(disk_get_layout(disk, &layout));
  EXPECT_EQ(layout.PartitionStyle, PARTITION_STYLE_RAW);
  EXPECT_EQ(layout.PartitionCount, 0u);

  ASSERT_TRUE(disk_create(disk, disk_signature));
  std::uint8_t sector[512];
  device.peek(0, sector, sizeof sector);
  EXPECT_EQ(load_le32(sector + 440), 0xA4B57300u);
  EXPECT_EQ(sector[510], 0x55);
  EXPECT_EQ(sector[511], 0xAA);
  ASSERT_TRUE(disk_get_layout(disk, &layout));
  EXPECT_EQ(layout.PartitionStyle, PARTITION_STYLE_MBR);
  EXPECT_EQ(layout.PartitionCount, 4u);
  EXPECT_EQ(layout.Signature, disk_signature);
  for (int o = 0; o < 4; ++o) {
    EXPECT_EQ(layout.PartitionEntry[o].Mbr.PartitionType, 0);
    EXPECT_EQ(layout.PartitionEntry[o].PartitionNumber, static_cast<std::uint32_t>(o + 1));
  }
}

TEST(TableIo, SupportHelperPartitionsLikeTheFormatJob) {
  MemoryDevice device(1073741824ull);
  PartitionPlan plan;
  plan.count = 6;
  DriveLayoutInformationEx built;
  ASSERT_TRUE(test::partition_device(device, plan, &built));
  FaultScript script;
  PhysicalDisk disk{std::make_unique<FaultDevice>(device, script), {}};
  DriveLayoutInformationEx read;
  ASSERT_TRUE(disk_get_layout(disk, &read));
  expect_same_layout(read, built);
  EXPECT_EQ(built.PartitionEntry[slot_entry_index(5, 6)].Mbr.PartitionType, 0x83);
  plan.count = 8;
  MemoryDevice tiny(8225280ull * 7);  // 7 cylinders cannot hold 8 partitions
  EXPECT_FALSE(test::partition_device(tiny, plan, &built));
  EXPECT_EQ(tiny.first_changed(0, 8225280ull * 7), 8225280ull * 7);
}

TEST(TableIo, FailuresAreReportedAndBadLayoutsWriteNothing) {
  MemoryDevice device(1073741824ull);
  FaultScript script;
  const DiskSource served = test::served_disk(device, script);
  PhysicalDisk disk;
  DiskGeometryEx geometry;
  ASSERT_TRUE(disk_open(served, 0, true, &disk));
  ASSERT_TRUE(disk_get_geometry(disk, &geometry));
  Table table = table_for(6, geometry);
  const std::uint32_t length = layout_request_bytes(table.layout.PartitionCount);

  struct Bad {
    const char* what;
    void (*spoil)(DriveLayoutInformationEx&);
    std::uint32_t length_cut;
  } bad[] = {
      {"short request", [](DriveLayoutInformationEx&) {}, 144},
      {"count not a multiple of 4", [](DriveLayoutInformationEx& l) { l.PartitionCount = 6; }, 0},
      {"too many entries", [](DriveLayoutInformationEx& l) { l.PartitionCount = 28; }, 0},
      {"unaligned offset", [](DriveLayoutInformationEx& l) { l.PartitionEntry[1].StartingOffset += 100; }, 0},
      {"past the disk", [](DriveLayoutInformationEx& l) { l.PartitionEntry[2].PartitionLength += 1ll << 40; }, 0},
      {"logical without extended", [](DriveLayoutInformationEx& l) { l.PartitionEntry[3].Mbr.PartitionType = 0x83; }, 0},
      {"broken link", [](DriveLayoutInformationEx& l) { l.PartitionEntry[5].StartingOffset += 512; }, 0},
      {"link after the last", [](DriveLayoutInformationEx& l) { l.PartitionEntry[13] = l.PartitionEntry[9]; }, 0},
      {"logical outside extended", [](DriveLayoutInformationEx& l) { l.PartitionEntry[3].PartitionLength -= 5 * 8225280; }, 0},
  };
  for (const Bad& b : bad) {
    DriveLayoutInformationEx layout = table.layout;
    b.spoil(layout);
    script.clear_records();
    EXPECT_FALSE(disk_set_layout(disk, layout, length - b.length_cut)) << b.what;
    EXPECT_TRUE(script.writes().empty()) << b.what;
  }

  // A failed or short write of any table sector fails the request.
  for (int nth = 1; nth <= 4; ++nth) {
    for (Fault fault : {Fault::Error, Fault::Short}) {
      FaultScript failing;
      failing.fail(DeviceOp::Write, nth, fault);
      PhysicalDisk on_faulty{std::unique_ptr<DiskDevice>(new FaultDevice(device, failing)), geometry};
      EXPECT_FALSE(disk_set_layout(on_faulty, table.layout, length)) << nth;
    }
  }
  for (DeviceOp op : {DeviceOp::Read, DeviceOp::Seek}) {
    FaultScript failing;
    failing.fail_from(op, 1);
    PhysicalDisk on_faulty{std::unique_ptr<DiskDevice>(new FaultDevice(device, failing)), geometry};
    DriveLayoutInformationEx layout;
    EXPECT_FALSE(disk_get_layout(on_faulty, &layout));
    EXPECT_FALSE(disk_create(on_faulty, disk_signature));
    EXPECT_FALSE(disk_set_layout(on_faulty, table.layout, length));
  }
}

// sfdisk's view of a disk: (start, size, type) per partition.
std::vector<std::array<std::uint64_t, 3>> sfdisk_partitions(const std::string& path) {
  std::string dump;
  std::vector<std::array<std::uint64_t, 3>> out;
  for (const test::DumpedPartition& p : test::sfdisk_partitions(path, 512, &dump)) {
    out.push_back({p.start, p.size, static_cast<std::uint64_t>(p.type)});
  }
  EXPECT_FALSE(out.empty()) << dump;
  return out;
}

// The partitions the table should show: primaries by entry, then the logicals.
std::vector<std::array<std::uint64_t, 3>> expected_partitions(const DriveLayoutInformationEx& layout,
                                                              std::uint32_t sector_size) {
  std::vector<std::array<std::uint64_t, 3>> out;
  for (std::uint32_t o = 0; o < layout.PartitionCount; ++o) {
    const PartitionInformationEx& e = layout.PartitionEntry[o];
    bool logical_or_primary = o < 4 || o % 4 == 0;
    if (e.Mbr.PartitionType == 0 || !logical_or_primary) continue;
    out.push_back({static_cast<std::uint64_t>(e.StartingOffset) / sector_size,
                   static_cast<std::uint64_t>(e.PartitionLength) / sector_size, e.Mbr.PartitionType});
  }
  return out;
}

Table write_image_table(const std::string& path, int n, std::uint32_t sector_size) {
  const DiskSource served([&](int, bool w) -> std::unique_ptr<DiskDevice> {
    return ImageDevice::open(path, w, sector_size);
  });
  PhysicalDisk disk;
  DiskGeometryEx geometry;
  EXPECT_TRUE(disk_open(served, 4, true, &disk));
  EXPECT_TRUE(disk_get_geometry(disk, &geometry));
  Table table = table_for(n, geometry);
  EXPECT_TRUE(write_table(disk, table));
  EXPECT_TRUE(disk_update_properties(disk));
  DriveLayoutInformationEx read;
  EXPECT_TRUE(disk_get_layout(disk, &read));
  expect_same_layout(read, table.layout);
  return table;
}

TEST(TableIo, SfdiskListsTheSamePartitions) {
  if (!test::have_tool("sfdisk")) GTEST_SKIP() << "sfdisk is not installed";
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE("partitions: " + std::to_string(n));
    test::TempImage image(disk_size_for(512));
    Table table = write_image_table(image.path(), n, 512);
    auto listed = sfdisk_partitions(image.path());
    auto expected = expected_partitions(table.layout, 512);  // the extended partition too, as sfdisk lists it
    EXPECT_EQ(listed, expected);
  }
}

#ifndef _WIN32  // the kernel's partition devices: Linux only
// The table written through the loop device itself, as on a real stick; after
// the refresh and the pause the kernel shows exactly the table's partitions.
TEST(TableIo, KernelSeesTheSamePartitionsOnALoopDevice) {
  KELVORN_SKIP_UNLESS(test::needs_loop_devices());
  for (std::uint32_t sector_size : {512u, 4096u}) {
    for (int n = 1; n <= 8; ++n) {
      SCOPED_TRACE("sector size " + std::to_string(sector_size) + ", partitions: " + std::to_string(n));
      test::TempImage image(disk_size_for(sector_size));
      test::LoopDevice loop(image.path(), sector_size);
      ASSERT_FALSE(loop.device().empty());
      const std::string name = loop.name();
      const DiskSource served = DiskSource::system().pinned(0, name);
      PhysicalDisk disk;
      DiskGeometryEx geometry;
      ASSERT_TRUE(disk_open(served, 0, true, &disk));
      ASSERT_TRUE(disk_get_geometry(disk, &geometry));
      ASSERT_EQ(geometry.Geometry.BytesPerSector, sector_size);
      Table table = table_for(n, geometry);
      ASSERT_TRUE(write_table(disk, table));
      ASSERT_TRUE(disk_update_properties(disk));
      disk_pause(disk);
      DriveLayoutInformationEx read;
      ASSERT_TRUE(disk_get_layout(disk, &read));
      expect_same_layout(read, table.layout);
      // Let go as a run lets go of its disk: where udev re-reads a disk its
      // writer closed, wait for it and show the kernel the table's partitions.
      DiskSettle settle(name);
      const std::function<bool()> partitions_seen = disk.handle->partitions_check();
      disk_close(&disk);
      settle.wait();
      if (partitions_seen) partitions_seen();

      // Partition devices: primaries by entry (the extended one as a stub), logicals from 5 on.
      std::vector<KernelPartition> expected;
      const std::uint64_t units = sector_size / 512;
      int logical = 5;
      for (std::uint32_t o = 0; o < table.layout.PartitionCount; ++o) {
        const PartitionInformationEx& e = table.layout.PartitionEntry[o];
        if (e.Mbr.PartitionType == 0 || (o >= 4 && o % 4 != 0)) continue;
        std::uint64_t start = e.StartingOffset / 512, size = e.PartitionLength / 512;
        if (e.Mbr.PartitionType == 0x05) size = std::max<std::uint64_t>(units, 2);
        expected.push_back({o < 4 ? static_cast<int>(o) + 1 : logical++, start, size});
      }
      EXPECT_EQ(partitions_in_sysfs(name), expected);
      if (sector_size == 4096 && test::have_tool("sfdisk")) {
        auto listed = sfdisk_partitions(loop.device());
        EXPECT_EQ(listed, expected_partitions(table.layout, sector_size));
      }
    }
  }
}
#endif

}  // namespace
}  // namespace kelvorn
