// SPDX-License-Identifier: GPL-3.0-or-later
// Parameters and layout of the FAT32 formatter: the label, the geometry, the
// starting cluster size and the cluster search, against the figures a FAT32
// volume of each size must have.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fat32/fat_formatter.h"
#include "fat32/fat_geometry.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t KiB = 1, MiB = 1024 * KiB, GiB = 1024 * MiB;

FatFormatter formatter_for(std::uint64_t size_kib, std::uint32_t sector_size = 512) {
  FatFormatter fat;
  fat.size_kib = size_kib;
  DiskGeometry geometry{};
  geometry.SectorsPerTrack = 63;
  geometry.TracksPerCylinder = 255;
  geometry.BytesPerSector = sector_size;
  fat_establish_params(fat, geometry);
  return fat;
}

TEST(FatParams, LabelIsPaddedOrCutToElevenCharactersUnchanged) {
  struct Case {
    std::string label, expected;
  } cases[] = {
      {"DATA", "DATA       "}, {"ABCDEFGHIJKL", "ABCDEFGHIJK"}, {"data", "data       "},
      {"", "           "},     {"Eleven char", "Eleven char"},  {"a b?*", "a b?*      "},
  };
  for (const Case& c : cases) {
    char label[12];
    std::memset(label, 'x', sizeof label);
    fat_format_label(c.label, label);
    EXPECT_EQ(std::string(label, 11), c.expected) << c.label;
    EXPECT_EQ(label[11], '\0') << c.label;
  }
}

TEST(FatParams, StartingClusterSizeByPartitionSizeRoundedUpToMiB) {
  struct Case {
    std::uint64_t size_kib;
    std::uint8_t sectors_per_cluster;
  } cases[] = {
      // Each edge of the table; a size 1 KiB below an edge counts as the edge (rounded up).
      {0, 1},           {49, 1},           {255 * MiB, 1},     {256 * MiB - 1, 8},
      {256 * MiB, 8},   {1 * GiB, 8},      {8191 * MiB, 8},    {8 * GiB - 1, 16},
      {8 * GiB, 16},    {16383 * MiB, 16}, {16 * GiB - 1, 32}, {16 * GiB, 32},
      {2048 * GiB, 32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fat_starting_cluster_size(c.size_kib), c.sectors_per_cluster) << c.size_kib << " KiB";
  }
}

// The cluster starts at the same size in bytes on every disk, at least one sector.
TEST(FatParams, StartingClusterSizeInTheDisksSectors) {
  struct Case {
    std::uint64_t size_kib;
    std::int32_t sector;
    std::uint8_t sectors_per_cluster;
  } cases[] = {
      {100 * MiB, 4096, 1}, {1 * GiB, 4096, 1},  {8 * GiB, 4096, 2},  {16 * GiB, 4096, 4},
      {100 * MiB, 1024, 1}, {1 * GiB, 2048, 2},  {16 * GiB, 2048, 8}, {1 * GiB, 512, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fat_starting_cluster_size(c.size_kib, c.sector), c.sectors_per_cluster)
        << c.size_kib << " KiB, " << c.sector << "-byte sectors";
  }
}

TEST(FatParams, LogicalSectorIsTheDisksWhereFatCanDescribeIt) {
  const std::pair<std::uint32_t, std::int32_t> cases[] = {{512, 512},   {1024, 1024}, {2048, 2048}, {4096, 4096},
                                                          {0, 512},     {8192, 512},  {520, 512}};
  for (const auto& [device, logical] : cases) {
    EXPECT_EQ(fat_logical_sector_size(device), logical) << device;
    FatFormatter fat;
    fat.size_kib = 1 * GiB;
    DiskGeometry geometry{};
    geometry.BytesPerSector = device;
    fat_establish_params(fat, geometry);
    EXPECT_EQ(fat.bytes_per_sector, logical) << device;
  }
}

// The time in 1/65536 seconds (the low 16 bits of the seconds above the
// fraction) plus the start sector, all modulo 2^32.
TEST(FatParams, VolumeIdFromTheClockAndTheStartSector) {
  struct Case {
    std::int64_t seconds;
    std::uint32_t nanoseconds;
    std::uint64_t start_sector;
    std::uint32_t id;
  } cases[] = {
      {0, 0, 0, 0},
      {1, 0, 0, 0x00010000},
      {0x4B6ECE72, 0, 2048, 0xCE720800},
      {0x4B6ECE72, 0, 63, 0xCE72003F},
      {0x4B6ECE72, 500000000, 0, 0xCE728000},
      {0x4B6ECE72, 999999999, 1, 0xCE730000},
      {0x4B6EFFFF, 999999999, 0xFFFFFFFF, 0xFFFFFFFE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fat_volume_id({c.seconds, c.nanoseconds}, c.start_sector), c.id)
        << c.seconds << "." << c.nanoseconds << " s, sector " << c.start_sector;
  }
}

// Partitions formatted one after another, each further along the disk, get
// ids that grow with each one (counted from the first id, modulo 2^32): with
// the clock fixed, and with the clock moving on between them, also across a
// whole second and by less than 1/65536 second.
TEST(FatParams, VolumeIdsOfOneRunGrow) {
  const std::uint64_t starts[] = {63, 2048, 16065, 1000000, 1000063, 4000000000u};
  const std::vector<ClockReading> runs[] = {
      std::vector<ClockReading>(6, {1265553010, 0}),
      {{1265553010, 999990000}, {1265553011, 10}, {1265553011, 20}, {1265553011, 30}, {1265553012, 0},
       {1265553013, 0}},
      {{1265553010, 5}, {1265553010, 6}, {1265553010, 7}, {1265553010, 15000}, {1265553010, 15259},
       {1265553010, 15260}},
  };
  for (const std::vector<ClockReading>& clocks : runs) {
    const std::uint32_t first = fat_volume_id(clocks[0], starts[0]);
    std::uint32_t previous = 0;
    for (std::size_t k = 1; k < std::size(starts); ++k) {
      const std::uint32_t distance = fat_volume_id(clocks[k], starts[k]) - first;
      EXPECT_GT(distance, previous) << clocks[k].seconds << "." << clocks[k].nanoseconds << " s, sector "
                                    << starts[k];
      previous = distance;
    }
  }
}

TEST(FatClock, AFixedClockReadsWithoutFraction) {
  {
    const ClockReading now = Clock::fixed_at(1265553010).read();
    EXPECT_EQ(now.seconds, 1265553010);
    EXPECT_EQ(now.nanoseconds, 0u);
  }
  const Clock system;
  const ClockReading now = system.read();
  EXPECT_LT(now.nanoseconds, 1000000000u);
  EXPECT_LE(now.seconds, system.now());
  EXPECT_GE(now.seconds + 1, system.now());
}

TEST(FatParams, GeometryComesFromTheDiskLow16Bits) {
  FatFormatter fat;
  fat.size_kib = 1 * GiB;
  DiskGeometry geometry{};
  geometry.SectorsPerTrack = 16;
  geometry.TracksPerCylinder = 4;
  fat_establish_params(fat, geometry);
  EXPECT_EQ(fat.sectors_per_track, 16);
  EXPECT_EQ(fat.heads, 4);
  EXPECT_EQ(fat.media, 0xF8);
  EXPECT_EQ(fat.sectors_per_cluster, 8);
  geometry.SectorsPerTrack = 0x12345;
  geometry.TracksPerCylinder = 0x10020;
  fat_establish_params(fat, geometry);
  EXPECT_EQ(fat.sectors_per_track, 0x2345);
  EXPECT_EQ(fat.heads, 0x0020);
}

struct LayoutCase {
  const char* name;
  std::uint64_t size_kib;
  std::uint8_t sectors_per_cluster;
  std::uint64_t total_sectors;
  std::uint32_t fat_sectors, cluster_count, data_start_sector;
};

// The layout of each case on disks of `sector_size`-byte sectors.
void expect_layouts(const std::vector<LayoutCase>& cases, std::uint32_t sector_size) {
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    FatFormatter fat = formatter_for(c.size_kib, sector_size);
    ASSERT_TRUE(fat_compute_layout(fat));
    EXPECT_EQ(fat.bytes_per_sector, static_cast<std::int32_t>(sector_size));
    EXPECT_EQ(fat.sectors_per_cluster, c.sectors_per_cluster);
    EXPECT_EQ(fat.total_sectors, c.total_sectors);
    EXPECT_EQ(fat.fat_sectors, c.fat_sectors);
    EXPECT_EQ(fat.cluster_count, c.cluster_count);
    EXPECT_EQ(fat.data_start_sector, c.data_start_sector);
  }
}

TEST(FatLayout, KnownSizes) {
  const LayoutCase cases[] = {
      {"1 GiB", 1 * GiB, 8, 2097152, 2044, 261629, 4120},
      {"100 MiB", 100 * MiB, 1, 204800, 1576, 201616, 3184},
      {"256 MiB, below 65525 clusters", 256 * MiB, 8, 524288, 511, 65404, 1054},
      {"32 MiB", 32 * MiB, 1, 65536, 504, 64496, 1040},
      {"31 MiB", 31 * MiB, 1, 63488, 489, 62478, 1010},
      {"49 KiB, the smallest", 49, 1, 98, 1, 64, 34},
  };
  expect_layouts({std::begin(cases), std::end(cases)}, 512);
}

// On a disk of 4096-byte sectors everything is counted in those sectors; the
// data start stays in 512-byte units.
TEST(FatLayout, KnownSizesOnFourKibSectors) {
  const LayoutCase cases[] = {
      {"1 GiB", 1 * GiB, 1, 262144, 256, 261600, 4352},
      {"8 GiB", 8 * GiB, 2, 2097152, 1023, 1047537, 16624},
      {"16 GiB", 16 * GiB, 4, 4194304, 1024, 1048056, 16640},
      {"100 MiB, below 65525 clusters", 100 * MiB, 1, 25600, 25, 25518, 656},
      {"168 KiB, the smallest", 168, 1, 42, 1, 8, 272},
  };
  expect_layouts({std::begin(cases), std::end(cases)}, 4096);
  FatFormatter too_small = formatter_for(167, 4096);
  EXPECT_FALSE(fat_compute_layout(too_small));
}

// The clusters a partition would get, as the format job asks before writing:
// FAT32 needs 65,525, which a 512-byte-sector disk reaches at 33,291 KiB (and
// misses again just above 256 MiB, where the cluster grows to 4 KiB), a
// 4096-byte-sector disk at 262,740 KiB.
TEST(FatLayout, PlannedClusterCount) {
  struct Case {
    std::uint64_t bytes;
    std::uint32_t sector;
    std::uint32_t clusters;
  } cases[] = {
      {1 * GiB * 1024, 512, 261629},    {1 * GiB * 1024 + 1023, 512, 261629},
      {33290 * 1024, 512, 65524},       {33291 * 1024, 512, 65526},
      {262627 * 1024, 512, 65524},      {262628 * 1024, 512, 65525},
      {262739 * 1024, 4096, 65524},     {262740 * 1024, 4096, 65525},
      {48 * 1024, 512, 0},              {167 * 1024, 4096, 0},
      {1 * GiB * 1024, 4096, 261600},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fat_planned_cluster_count(c.bytes, c.sector), c.clusters) << c.bytes << " bytes, " << c.sector;
  }
}

TEST(FatLayout, TooSmallOrTooLargeFails) {
  struct Case {
    const char* name;
    std::uint64_t size_kib;
    bool finds_cluster_size;  // the search accepts a pass, but the size check fails
  } cases[] = {
      {"48 KiB: less than 32 KiB after the data start", 48, true},
      {"18 KiB: the first size with a cluster count", 18, true},
      {"17 KiB: no cluster size at all", 17, false},
      {"16 KiB: nothing after the reserved sectors", 16, false},
      {"1 KiB", 1, false},
      {"2 TiB: more sectors than 32 bits hold", 2048 * GiB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FatFormatter fat = formatter_for(c.size_kib);
    EXPECT_FALSE(fat_compute_layout(fat));
    EXPECT_EQ(fat.cluster_count != 0, c.finds_cluster_size);
    EXPECT_FALSE(fat_setup_tables(fat));
    EXPECT_TRUE(fat.fat_image.empty() && fat.root_dir.empty() && fat.blank_sector.empty());
  }
  FatFormatter largest = formatter_for(2048 * GiB - 1);
  ASSERT_TRUE(fat_compute_layout(largest));
  EXPECT_EQ(largest.total_sectors, 0xFFFFFFFEu);
  EXPECT_EQ(largest.sectors_per_cluster, 32);
}

// Over a sweep of sizes: the first pass is accepted from 18 KiB on, the FAT
// covers every cluster, and every cluster (the root's first) lies inside the volume.
TEST(FatLayout, EverySizeIsConsistent) {
  auto check = [](std::uint64_t size_kib) {
    FatFormatter fat = formatter_for(size_kib);
    const std::uint8_t start = fat.sectors_per_cluster;
    const bool ok = fat_compute_layout(fat);
    ASSERT_EQ(fat.sectors_per_cluster, start) << size_kib << " KiB";
    ASSERT_EQ(ok, size_kib >= 49) << size_kib << " KiB";
    if (!ok) return;
    ASSERT_LE(std::uint64_t{fat.cluster_count} + 2, std::uint64_t{fat.fat_sectors} * 128)
        << size_kib << " KiB";
    ASSERT_LE(fat.data_start_sector + std::uint64_t{fat.cluster_count} * fat.sectors_per_cluster,
              fat.total_sectors)
        << size_kib << " KiB";
    ASSERT_EQ(fat.data_start_sector, 32 + 2 * fat.fat_sectors);
  };
  for (std::uint64_t kib = 18; kib <= 80 * MiB; kib += kib < 64 * MiB ? 1 : 997) check(kib);
  for (std::uint64_t kib = 80 * MiB; kib < 2048 * GiB; kib = kib * 9 / 8 + 1) check(kib);
  for (std::uint64_t edge : {256 * MiB - 1, 8 * GiB - 1, 16 * GiB - 1, 2048 * GiB - 1}) check(edge);
}

// The same on 4096-byte sectors, up to the 16 TiB an MBR reaches with them: the
// cluster size doubles only above 4 TiB, where 16 KiB clusters would be more
// than FAT32 can count, and stays at most 64 KiB; the FAT covers every cluster,
// the clusters lie in the volume.
TEST(FatLayout, EverySizeIsConsistentOnFourKibSectors) {
  auto check = [](std::uint64_t size_kib) {
    FatFormatter fat = formatter_for(size_kib, 4096);
    const std::uint8_t start = fat.sectors_per_cluster;
    const bool ok = fat_compute_layout(fat);
    ASSERT_EQ(ok, size_kib >= 168) << size_kib << " KiB";
    if (!ok) return;
    if (size_kib <= 4096 * GiB) {
      ASSERT_EQ(fat.sectors_per_cluster, start) << size_kib << " KiB";
    }
    ASSERT_LE(fat.sectors_per_cluster, 16) << size_kib << " KiB";
    ASSERT_LE(std::uint64_t{fat.cluster_count} + 2, std::uint64_t{fat.fat_sectors} * 1024) << size_kib << " KiB";
    const std::uint64_t data_start = 32 + 2 * std::uint64_t{fat.fat_sectors};
    ASSERT_EQ(fat.data_start_sector, data_start * 8) << size_kib << " KiB";
    ASSERT_LE(data_start + std::uint64_t{fat.cluster_count} * fat.sectors_per_cluster, fat.total_sectors)
        << size_kib << " KiB";
  };
  for (std::uint64_t kib = 160; kib <= 80 * MiB; kib += kib < 8 * MiB ? 1 : 997) check(kib);
  for (std::uint64_t kib = 80 * MiB; kib < 16384 * GiB; kib = kib * 9 / 8 + 1) check(kib);
}

}  // namespace
}  // namespace kelvorn
