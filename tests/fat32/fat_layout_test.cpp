// Parameters and layout of the FAT32 formatter: the label, the geometry, the
// starting cluster size and the cluster search, against the figures a FAT32
// volume of each size must have.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fat32/fat_formatter.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t KiB = 1, MiB = 1024 * KiB, GiB = 1024 * MiB;

FatFormatter formatter_for(std::uint64_t size_kib) {
  FatFormatter fat;
  fat.size_kib = size_kib;
  DiskGeometry geometry{};
  geometry.SectorsPerTrack = 63;
  geometry.TracksPerCylinder = 255;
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

TEST(FatLayout, KnownSizes) {
  const LayoutCase cases[] = {
      {"1 GiB", 1 * GiB, 8, 2097152, 2044, 261629, 4120},
      {"100 MiB", 100 * MiB, 1, 204800, 1576, 201616, 3184},
      {"256 MiB, below 65525 clusters", 256 * MiB, 8, 524288, 511, 65404, 1054},
      {"32 MiB", 32 * MiB, 1, 65536, 504, 64496, 1040},
      {"31 MiB", 31 * MiB, 1, 63488, 489, 62478, 1010},
      {"49 KiB, the smallest", 49, 1, 98, 1, 64, 34},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    FatFormatter fat = formatter_for(c.size_kib);
    ASSERT_TRUE(fat_compute_layout(fat));
    EXPECT_EQ(fat.sectors_per_cluster, c.sectors_per_cluster);
    EXPECT_EQ(fat.total_sectors, c.total_sectors);
    EXPECT_EQ(fat.fat_sectors, c.fat_sectors);
    EXPECT_EQ(fat.cluster_count, c.cluster_count);
    EXPECT_EQ(fat.data_start_sector, c.data_start_sector);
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

}  // namespace
}  // namespace kelvorn
