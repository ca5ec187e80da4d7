// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the table to a disk and reading it back: memory disks, image files
// judged by sfdisk, and loop devices judged by the kernel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "disk/disk.h"
#include "disk/partition_table.h"
#include "os/disk_settle.h"
#include "os/disk_namespace.h"
#include "tests/support/byte_digest.h"
#include "tests/support/fault_device.h"
#include "os/image_device.h"
#include "os/linux/kernel_partitions.h"
#include "base/le.h"
#include "table/mbr.h"
#include "tests/support/memory_device.h"
#include "tests/support/image_partitions.h"
#include "tests/support/partitioned_disk.h"
#include "tests/support/recorded_tables.h"
#include "tests/support/served_disk.h"
#include "tests/support/system_tools.h"
#include "tests/support/test_needs.h"
#include "tests/support/device_calls.h"

namespace kelvorn {
namespace {

// Disks of 130 (512-byte sectors) and 32 (4096-byte sectors) whole cylinders and a bit.
std::uint64_t disk_size_for(std::uint32_t sector_size) {
  // A cylinder is 255 * 63 sectors: 8225280 bytes with 512-byte sectors, so 1073741824 bytes hold
  // 130.5 of them, and 65802240 bytes with 4096-byte sectors, so 2147532800 bytes hold 32.6. Both
  // sizes are whole numbers of sectors.
  return sector_size == 512 ? 1073741824ull : 2147483648ull + 12 * 4096;
}

struct Table {
  PartitionLayout layout;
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
    table.table_sectors.push_back((table.layout.entries[slot_entry_index(k, n)].offset - track) /
                                  geometry.Geometry.BytesPerSector);
  }
  return table;
}

bool write_table(PhysicalDisk& disk, const Table& table) {
  return ok(disk_create(disk, disk_signature)) && ok(disk_set_layout(disk, table.layout, disk_signature));
}

void expect_same_layout(const PartitionLayout& read, const PartitionLayout& built) {
  EXPECT_EQ(read.has_table, built.has_table);
  EXPECT_EQ(read.signature, built.signature);
  EXPECT_EQ(read.sector_size, built.sector_size);
  EXPECT_EQ(read.sectors_per_track, built.sectors_per_track);
  ASSERT_EQ(read.entry_count, built.entry_count);
  for (std::uint32_t o = 0; o < kLayoutEntries; ++o) {
    const LayoutEntry &r = read.entries[o], &b = built.entries[o];
    EXPECT_EQ(r.offset, b.offset) << "entry " << o;
    EXPECT_EQ(r.length, b.length) << "entry " << o;
    EXPECT_EQ(r.mbr_type, b.mbr_type) << "entry " << o;
    EXPECT_EQ(r.boot, b.boot) << "entry " << o;
    EXPECT_EQ(r.number, b.number) << "entry " << o;
  }
}

// The parameter is the sector size in bytes.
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
    ASSERT_TRUE(test::read_geometry(disk, &geometry));
    Table table = table_for(n, geometry);
    ASSERT_TRUE(write_table(disk, table));
    ASSERT_TRUE(ok(disk_update_properties(disk)));
    disk_pause(disk);
    disk_close(&disk);

    // A fresh handle, as the formatters open one, finds the same layout.
    ASSERT_TRUE(disk_open(served, 1, false, &disk));
    PartitionLayout read;
    ASSERT_TRUE(test::read_layout(disk, &read));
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
  PartitionLayout layout;
  ASSERT_TRUE(disk_open(served, 0, true, &disk));
  ASSERT_TRUE(test::read_layout(disk, &layout));
  EXPECT_FALSE(layout.has_table);
  EXPECT_EQ(layout.entry_count, 0u);

  ASSERT_TRUE(ok(disk_create(disk, disk_signature)));
  std::uint8_t sector[512];
  device.peek(0, sector, sizeof sector);
  EXPECT_EQ(load_le32(sector + 440), 0xA4B57300u);
  EXPECT_EQ(sector[510], 0x55);
  EXPECT_EQ(sector[511], 0xAA);
  ASSERT_TRUE(test::read_layout(disk, &layout));
  EXPECT_TRUE(layout.has_table);
  EXPECT_EQ(layout.entry_count, 4u);
  EXPECT_EQ(layout.signature, disk_signature);
  for (int o = 0; o < 4; ++o) {
    EXPECT_EQ(layout.entries[o].mbr_type, 0);
    EXPECT_EQ(layout.entries[o].number, static_cast<std::uint32_t>(o + 1));
  }
}

// A 1 GiB memory disk served as drive 0, opened for writing, its geometry read.
class TableOnMemoryDisk : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(disk_open(served, 0, true, &disk) && test::read_geometry(disk, &geometry)); }

  MemoryDevice device{1073741824ull};
  FaultScript script;
  const DiskSource served = test::served_disk(device, script);
  PhysicalDisk disk;
  DiskGeometryEx geometry{};
};

// The boot flag of an entry, a primary or a logical partition, is written
// and read back (the format job sets none).
TEST_F(TableOnMemoryDisk, BootFlagIsWrittenWhereTheLayoutSetsIt) {
  for (int o : {1, 8}) {
    SCOPED_TRACE("entry " + std::to_string(o));
    Table table = table_for(6, geometry);
    table.layout.entries[o].boot = true;
    ASSERT_TRUE(write_table(disk, table));
    PartitionLayout read;
    ASSERT_TRUE(test::read_layout(disk, &read));
    expect_same_layout(read, table.layout);
    std::uint8_t sector[512];
    device.peek(table.table_sectors[o < 4 ? 0 : o / 4] * 512, sector, sizeof sector);
    EXPECT_EQ(sector[446 + 16 * (o < 4 ? o : 0)], 0x80);
  }
}

TEST(TableIo, SupportHelperPartitionsLikeTheFormatJob) {
  MemoryDevice device(1073741824ull);
  PartitionPlan plan;
  plan.count = 6;
  PartitionLayout built;
  ASSERT_TRUE(test::partition_device(device, plan, &built));
  FaultScript script;
  PhysicalDisk disk{std::make_unique<FaultDevice>(device, script), {}};
  PartitionLayout read;
  ASSERT_TRUE(test::read_layout(disk, &read));
  expect_same_layout(read, built);
  EXPECT_EQ(built.entries[slot_entry_index(5, 6)].mbr_type, 0x83);
  plan.count = 8;
  MemoryDevice tiny(8225280ull * 7);  // 7 cylinders cannot hold 8 partitions
  EXPECT_FALSE(test::partition_device(tiny, plan, &built));
  EXPECT_EQ(tiny.first_changed(0, 8225280ull * 7), 8225280ull * 7);
}

// A cylinder, head and sector as an MBR entry holds them.
struct Chs {
  int cylinder, head, sector;
  bool operator==(const Chs&) const = default;
};

Chs decode_chs(const std::uint8_t bytes[3]) {
  return {((bytes[1] & 0xC0) << 2) | bytes[2], bytes[0], bytes[1] & 0x3F};
}

// CHS addresses on the 255-head, 63-sector geometry: the first sector of a
// track and of a cylinder, the last addressable sector, and past it the
// saturated address.
TEST(TableIo, ChsAddressesOfSectors) {
  struct Case {
    std::uint64_t lba;
    Chs chs;
  } cases[] = {
      {0, {0, 0, 1}},           {62, {0, 0, 63}},           {63, {0, 1, 1}},
      {16064, {0, 254, 63}},    {16065, {1, 0, 1}},         {771120, {48, 0, 1}},
      {1023ull * 16065 + 16064, {1023, 254, 63}},           {1024ull * 16065, {1023, 254, 63}},
      {0xFFFFFFFFull, {1023, 254, 63}},
  };
  for (const Case& c : cases) {
    std::uint8_t bytes[3] = {};
    lba_to_chs(c.lba, bytes);
    EXPECT_EQ(decode_chs(bytes), c.chs) << "sector " << c.lba;
  }
}

// The table sectors of five partitions (FAT32, ext2, FAT32, ext2, FAT32, 48
// cylinders each) on 243 cylinders of 512-byte sectors, field by field:
// sector 0 with three primary partitions and the extended partition, then one
// EBR per logical partition, each with its logical partition (counted from the
// EBR) and the link to the next EBR (counted from the extended partition).
TEST(TableIo, TableSectorsOfFivePartitionsFieldByField) {
  struct Entry {
    std::uint8_t type;
    Chs first, last;
    std::uint32_t start, count;
  };
  struct Sector {
    std::uint64_t at;
    Entry entries[4];
  } sectors[] = {
      {0,
       {{0x0B, {0, 1, 1}, {47, 254, 63}, 63, 771057},
        {0x83, {48, 0, 1}, {95, 254, 63}, 771120, 771120},
        {0x0B, {96, 0, 1}, {143, 254, 63}, 1542240, 771120},
        {0x05, {144, 0, 1}, {242, 254, 63}, 2313360, 1590435}}},
      {2313360, {{0x83, {144, 1, 1}, {191, 254, 63}, 63, 771057}, {0x05, {192, 0, 1}, {239, 254, 63}, 771120, 771120}}},
      {3084480, {{0x0B, {192, 1, 1}, {239, 254, 63}, 63, 771057}}},
  };
  MemoryDevice device(243ull * 255 * 63 * 512, 512);
  PartitionLayout layout;
  ASSERT_TRUE(test::partition_device(device, test::recorded_plan(5), &layout));
  for (const Sector& s : sectors) {
    SCOPED_TRACE("sector " + std::to_string(s.at));
    MasterBootRecord record;
    device.peek(s.at * 512, &record, sizeof record);
    EXPECT_EQ(record.boot_signature, kMbrBootSignature);
    if (s.at == 0) {
      EXPECT_EQ(record.disk_signature, disk_signature);
    }
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE("entry " + std::to_string(k));
      const MbrPartitionEntry& got = record.partition[k];
      const Entry& want = s.entries[k];
      EXPECT_EQ(got.boot_indicator, 0);
      EXPECT_EQ(got.partition_type, want.type);
      if (want.type == 0) {
        EXPECT_EQ(decode_chs(got.start_chs), (Chs{0, 0, 0}));
        EXPECT_EQ(decode_chs(got.end_chs), (Chs{0, 0, 0}));
      } else {
        EXPECT_EQ(decode_chs(got.start_chs), want.first);
        EXPECT_EQ(decode_chs(got.end_chs), want.last);
      }
      EXPECT_EQ(got.start_lba.get(), want.start);
      EXPECT_EQ(got.sector_count.get(), want.count);
    }
  }
  EXPECT_EQ(device.first_changed(512, 2313360ull * 512), 2313360ull * 512) << "nothing between sector 0 and the first EBR";
}

// The table sectors of 1 to 8 partitions (types alternating, the equal
// split) on a zeroed disk: how many sectors changed and the checksum of their
// numbers and bytes, as recorded when the table was still written from the
// system's drive layout record.
TEST(TableIo, TableSectorsKeepTheirBytes) {
  struct Case {
    std::uint32_t sector_size;
    int count;
    int sectors;
    std::uint64_t checksum;
  };
  const Case cases[] = {
      {512, 1, 1, 0x5907891571cd9b23ull},  {512, 2, 1, 0xa981e07d77b70fa3ull},  {512, 3, 1, 0xf3d7d9c2f3aa3ce5ull},
      {512, 4, 1, 0xe3e75c59151dc7f7ull},  {512, 5, 3, 0x59f4d6e5788f2a48ull},  {512, 6, 4, 0xbc7f9ab9888016c1ull},
      {512, 7, 5, 0x4d96d10d5f661e0aull},  {512, 8, 6, 0x253276d449d0abccull},  {4096, 1, 1, 0x8204d023c7bdcfc1ull},
      {4096, 2, 1, 0x734ad3d5fabf3663ull}, {4096, 3, 1, 0x6246bc7ba53cd4bcull}, {4096, 4, 1, 0xcd0203bc534ed14bull},
      {4096, 5, 3, 0x1f80f5845a8c47c0ull}, {4096, 6, 4, 0x89029f572d350203ull}, {4096, 7, 5, 0xdb9a3507346c4981ull},
      {4096, 8, 6, 0xf1cf8d6b4e81f9a8ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " partitions, " + std::to_string(c.sector_size) + "-byte sectors");
    const std::uint64_t size = disk_size_for(c.sector_size);
    MemoryDevice device(size, c.sector_size);
    PartitionLayout layout;
    ASSERT_TRUE(test::partition_device(device, test::recorded_plan(c.count), &layout));
    std::uint64_t checksum = test::kDigestSeed;
    int sectors = 0;
    std::vector<std::uint8_t> bytes(c.sector_size);
    for (std::uint64_t position = 0;;) {
      position = device.first_changed(position, size);
      if (position == size) break;
      const std::uint64_t sector = position / c.sector_size;
      for (int i = 0; i < 8; ++i) {
        const auto byte = static_cast<std::uint8_t>(sector >> (8 * i));
        checksum = test::fnv1a(&byte, 1, checksum);
      }
      device.peek(sector * c.sector_size, bytes.data(), bytes.size());
      checksum = test::fnv1a(bytes.data(), bytes.size(), checksum);
      ++sectors;
      position = (sector + 1) * c.sector_size;
    }
    EXPECT_EQ(sectors, c.sectors);
    EXPECT_EQ(checksum, c.checksum);
  }
}

TEST_F(TableOnMemoryDisk, FailuresAreReportedAndBadLayoutsWriteNothing) {
  Table table = table_for(6, geometry);

  struct Bad {
    const char* what;
    void (*spoil)(PartitionLayout&);
  } bad[] = {
      {"no table", [](PartitionLayout& l) { l.has_table = false; }},
      {"entries cut short", [](PartitionLayout& l) { l.entry_count = 12; }},
      {"count not a multiple of 4", [](PartitionLayout& l) { l.entry_count = 6; }},
      {"too many entries", [](PartitionLayout& l) { l.entry_count = 28; }},
      {"unaligned offset", [](PartitionLayout& l) { l.entries[1].offset += 100; }},
      {"past the disk", [](PartitionLayout& l) { l.entries[2].length += 1ull << 40; }},
      {"logical without extended", [](PartitionLayout& l) { l.entries[3].mbr_type = 0x83; }},
      {"broken link", [](PartitionLayout& l) { l.entries[5].offset += 512; }},
      {"link after the last", [](PartitionLayout& l) { l.entries[13] = l.entries[9]; }},
      {"logical outside extended", [](PartitionLayout& l) { l.entries[3].length -= 5 * 8225280; }},
  };
  for (const Bad& b : bad) {
    PartitionLayout layout = table.layout;
    b.spoil(layout);
    script.clear_records();
    EXPECT_FALSE(ok(disk_set_layout(disk, layout, disk_signature))) << b.what;
    EXPECT_TRUE(script.writes().empty()) << b.what;
  }

  // A failed or short write of any table sector fails the request.
  for (int nth = 1; nth <= 4; ++nth) {
    for (Fault fault : {Fault::Error, Fault::Short}) {
      FaultScript failing;
      failing.fail(DeviceOp::Write, nth, fault);
      PhysicalDisk on_faulty{std::unique_ptr<DiskDevice>(new FaultDevice(device, failing)), geometry};
      EXPECT_FALSE(ok(disk_set_layout(on_faulty, table.layout, disk_signature))) << nth;
    }
  }
  for (DeviceOp op : {DeviceOp::Read, DeviceOp::Seek}) {
    FaultScript failing;
    failing.fail_from(op, 1);
    PhysicalDisk on_faulty{std::unique_ptr<DiskDevice>(new FaultDevice(device, failing)), geometry};
    PartitionLayout layout;
    EXPECT_FALSE(test::read_layout(on_faulty, &layout));
    EXPECT_FALSE(ok(disk_create(on_faulty, disk_signature)));
    EXPECT_FALSE(ok(disk_set_layout(on_faulty, table.layout, disk_signature)));
  }
}

// sfdisk's view of a disk: (start, size, type) per partition.
std::vector<std::array<std::uint64_t, 3>> sfdisk_partitions(const std::string& path) {
  std::string dump;
  std::vector<std::array<std::uint64_t, 3>> out;
  for (const test::DumpedPartition& p : test::sfdisk_partitions(path, 512, &dump)) {
    // The type is widened to 64 bits so that a partition is one array, which can be compared and
    // printed as a whole.
    out.push_back({p.start, p.size, static_cast<std::uint64_t>(p.type)});
  }
  // An empty list fails here with the dump as the message, which tells more than the comparison in
  // the caller would.
  EXPECT_FALSE(out.empty()) << dump;
  return out;
}

// The partitions the table should show: primaries by entry, then the logicals.
std::vector<std::array<std::uint64_t, 3>> expected_partitions(const PartitionLayout& layout,
                                                              std::uint32_t sector_size) {
  std::vector<std::array<std::uint64_t, 3>> out;
  for (std::uint32_t o = 0; o < layout.entry_count; ++o) {
    const LayoutEntry& e = layout.entries[o];
    bool logical_or_primary = o < 4 || o % 4 == 0;
    if (e.mbr_type == 0 || !logical_or_primary) continue;
    out.push_back({e.offset / sector_size, e.length / sector_size, e.mbr_type});
  }
  return out;
}

Table write_image_table(const std::string& path, int n, std::uint32_t sector_size) {
  const DiskSource served([&](int, bool w) -> std::unique_ptr<DiskDevice> {
    return ImageDevice::open(path, w, sector_size).value_or(nullptr);
  });
  PhysicalDisk disk;
  DiskGeometryEx geometry;
  EXPECT_TRUE(disk_open(served, 4, true, &disk));
  EXPECT_TRUE(test::read_geometry(disk, &geometry));
  Table table = table_for(n, geometry);
  EXPECT_TRUE(write_table(disk, table));
  EXPECT_TRUE(ok(disk_update_properties(disk)));
  PartitionLayout read;
  EXPECT_TRUE(test::read_layout(disk, &read));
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
      ASSERT_TRUE(test::read_geometry(disk, &geometry));
      ASSERT_EQ(geometry.Geometry.BytesPerSector, sector_size);
      Table table = table_for(n, geometry);
      ASSERT_TRUE(write_table(disk, table));
      ASSERT_TRUE(ok(disk_update_properties(disk)));
      disk_pause(disk);
      PartitionLayout read;
      ASSERT_TRUE(test::read_layout(disk, &read));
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
      for (std::uint32_t o = 0; o < table.layout.entry_count; ++o) {
        const LayoutEntry& e = table.layout.entries[o];
        if (e.mbr_type == 0 || (o >= 4 && o % 4 != 0)) continue;
        std::uint64_t start = e.offset / 512, size = e.length / 512;
        if (e.mbr_type == 0x05) size = std::max<std::uint64_t>(units, 2);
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
