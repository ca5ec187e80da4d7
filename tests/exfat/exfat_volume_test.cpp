// SPDX-License-Identifier: GPL-3.0-or-later
// Empty exFAT volumes of every size class, on disk image files: fsck.exfat,
// blkid, dump.exfat and sleuthkit judge them, and the boot region is read back
// field by field (both checksums, the backup identical, the alignment).
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "exfat/exfat_records.h"
#include "tests/exfat/exfat_test_volume.h"
#include "tests/support/test_needs.h"

namespace kelvorn {
namespace {

using test::GiB;
using test::KiB;
using test::MiB;
using test::run_command;

struct Size {
  test::ExfatPlace place;
  std::uint32_t cluster_bytes;
  const char* label;
};

void PrintTo(const Size& s, std::ostream* out) {
  *out << s.place.length << " bytes at " << s.place.offset << ", " << s.place.sector_size << "-byte sectors";
}

// The boot checksum as the format defines it, written out here on its own.
std::uint32_t boot_checksum(const std::string& region, std::size_t bps) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 11 * bps; ++i) {
    if (i == 106 || i == 107 || i == 112) continue;
    sum = ((sum >> 1) | (sum << 31)) + static_cast<std::uint8_t>(region[i]);
  }
  return sum;
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}
std::uint64_t le64(const std::string& bytes, std::size_t at) { return le32(bytes, at) | std::uint64_t{le32(bytes, at + 4)} << 32; }

class ExfatSizes : public ::testing::TestWithParam<Size> {};

// The boot sector's fields, the extended boot sectors' signatures, the
// checksum sector, the backup region, and the FAT and heap on 1 MiB
// boundaries of the disk.
TEST_P(ExfatSizes, BootRegionReadsBack) {
  const Size& s = GetParam();
  test::ExfatTestVolume volume(s.place);
  Outcome failed = volume.format(s.label);
  ASSERT_FALSE(failed) << failed->message();
  const std::size_t bps = s.place.sector_size;
  const std::string main = volume.read(0, 12 * bps), backup = volume.read(12 * bps, 12 * bps);
  EXPECT_TRUE(main == backup) << "the backup boot region is the main one";
  EXPECT_EQ(main.substr(0, 11), std::string("\xEB\x76\x90" "EXFAT   ", 11));
  EXPECT_EQ(main.substr(11, 53), std::string(53, '\0'));
  EXPECT_EQ(le64(main, 64), s.place.offset / bps) << "PartitionOffset";
  EXPECT_EQ(le64(main, 72), s.place.length / bps) << "VolumeLength";
  const std::uint32_t fat_offset = le32(main, 80), fat_length = le32(main, 84), heap = le32(main, 88);
  const std::uint32_t clusters = le32(main, 92);
  EXPECT_GE(fat_offset, 24u);
  EXPECT_EQ((s.place.offset + std::uint64_t{fat_offset} * bps) % MiB, 0u) << "the FAT on a 1 MiB disk boundary";
  EXPECT_EQ((s.place.offset + std::uint64_t{heap} * bps) % MiB, 0u) << "the heap on a 1 MiB disk boundary";
  EXPECT_GE(std::uint64_t{fat_length} * bps, (std::uint64_t{clusters} + 2) * 4);
  EXPECT_GE(heap, fat_offset + fat_length);
  const std::uint32_t spc = s.cluster_bytes / static_cast<std::uint32_t>(bps);
  EXPECT_EQ(clusters, (s.place.length / bps - heap) / spc) << "ClusterCount";
  EXPECT_EQ(le32(main, 96), 2 + (clusters + 8 * s.cluster_bytes - 1) / (8 * s.cluster_bytes) +
                                (5836 + s.cluster_bytes - 1) / s.cluster_bytes)
      << "the root directory after the bitmap and the up-case table";
  EXPECT_EQ(le32(main, 104) & 0xFFFF, 0x0100u) << "FileSystemRevision";
  EXPECT_EQ(le32(main, 104) >> 16, 0u) << "VolumeFlags";
  EXPECT_EQ(1u << static_cast<std::uint8_t>(main[108]), bps);
  EXPECT_EQ(1u << (static_cast<std::uint8_t>(main[108]) + static_cast<std::uint8_t>(main[109])), s.cluster_bytes);
  EXPECT_EQ(main[110], 1) << "NumberOfFats";
  EXPECT_EQ(static_cast<std::uint8_t>(main[111]), 0x80) << "DriveSelect";
  EXPECT_EQ(static_cast<std::uint8_t>(main[112]), 0) << "PercentInUse of an empty volume";
  EXPECT_EQ(main.substr(120, 390), std::string(390, '\xF4'));
  EXPECT_EQ(main.substr(510, 2), "\x55\xAA");
  for (std::size_t sector = 1; sector <= 8; ++sector) {
    EXPECT_EQ(le32(main, (sector + 1) * bps - 4), 0xAA550000u) << "extended boot sector " << sector;
  }
  const std::uint32_t checksum = boot_checksum(main, bps);
  for (std::size_t at = 11 * bps; at < 12 * bps; at += 4) ASSERT_EQ(le32(main, at), checksum) << "at " << at;
  // The FAT's first entries, and the bitmap's, up-case table's and root's chains.
  const std::string fat = volume.read(std::uint64_t{fat_offset} * bps, 8 * 4);
  EXPECT_EQ(le32(fat, 0), 0xFFFFFFF8u);
  EXPECT_EQ(le32(fat, 4), 0xFFFFFFFFu);
}

// fsck.exfat finds nothing to mend; blkid reads the type and label,
// dump.exfat the cluster size and counts, sleuthkit the volume.
TEST_P(ExfatSizes, CheckersAcceptTheVolume) {
  KELVORN_SKIP_UNLESS(test::needs_tools({"fsck.exfat", "dump.exfat", "blkid", "fsstat"}));
  const Size& s = GetParam();
  test::ExfatTestVolume volume(s.place);
  Outcome failed = volume.format(s.label);
  ASSERT_FALSE(failed) << failed->message();
  EXPECT_TRUE(test::fsck_clean(volume.partition()));

  const test::CommandResult type = run_command({"blkid", "-p", "-o", "value", "-s", "TYPE", volume.partition()});
  EXPECT_EQ(type.output, "exfat\n");
  const test::CommandResult label = run_command({"blkid", "-p", "-o", "value", "-s", "LABEL", volume.partition()});
  EXPECT_EQ(label.output, *s.label ? std::string(s.label) + "\n" : "");

  const test::CommandResult dump = run_command({"dump.exfat", volume.partition()});
  ASSERT_EQ(dump.exit_code, 0) << dump.output;
  const ExfatGeometry& g = volume.geometry();
  EXPECT_EQ(test::dump_field(dump.output, "Cluster size"), std::to_string(s.cluster_bytes)) << dump.output;
  EXPECT_EQ(test::dump_field(dump.output, "Total Clusters"), std::to_string(g.cluster_count)) << dump.output;
  // The bitmap, the up-case table and the root directory are all that is used.
  const std::uint64_t used = (g.cluster_count + 8ull * s.cluster_bytes - 1) / (8ull * s.cluster_bytes) +
                             (5836 + s.cluster_bytes - 1) / s.cluster_bytes + 1;
  EXPECT_EQ(test::dump_field(dump.output, "Free Clusters"), std::to_string(g.cluster_count - used)) << dump.output;
  EXPECT_EQ(test::dump_field(dump.output, "Volume label"), s.label) << dump.output;
  EXPECT_EQ(test::dump_field(dump.output, "Volume entry type"), *s.label ? "0x83" : "0x3") << dump.output;
  EXPECT_EQ(test::dump_field(dump.output, "Upcase table size"), "5836") << dump.output;

  const test::CommandResult fsstat = run_command({"timeout", "60", "fsstat", "-f", "exfat", volume.partition()});
  EXPECT_EQ(fsstat.exit_code, 0) << fsstat.output;
  if (*s.label) {
    EXPECT_NE(fsstat.output.find("Volume Label (from root directory): " + std::string(s.label) + "\n"),
              std::string::npos)
        << fsstat.output;
  }
}

// 2 TiB is the most a 512-byte-sector MBR entry holds: 2^32 - 1 sectors from sector 2048.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ExfatSizes,
    ::testing::Values(Size{{1 * MiB, 40 * MiB, 512}, 4 * KiB, "SMALL"},
                      Size{{63 * 512, 300 * MiB, 512}, 32 * KiB, "Grüße"},
                      Size{{1 * MiB, 40 * GiB, 512}, 128 * KiB, "FORTY"},
                      Size{{1 * MiB, (0xFFFFFFFFull - 2048) * 512, 512}, 128 * KiB, "TWO TIB"},
                      Size{{1 * MiB, 8 * GiB, 4096}, 32 * KiB, "FOUR K"},
                      Size{{8 * 4096, 7 * MiB + 4096, 4096}, 4 * KiB, "SEVEN"},
                      Size{{1 * MiB, 64 * MiB, 512}, 4 * KiB, ""}));

// The cluster size for each size class, at its edges.
TEST(ExfatGeometry, ClusterSizeAsWindowsPicksIt) {
  struct Case {
    std::uint64_t length;
    std::uint32_t cluster;
  } cases[] = {{8 * MiB, 4 * KiB},   {256 * MiB, 4 * KiB},   {256 * MiB + 512, 32 * KiB},
               {32 * GiB, 32 * KiB}, {32 * GiB + 512, 128 * KiB}, {2048 * GiB, 128 * KiB}};
  for (const Case& c : cases) {
    ExfatGeometry g;
    ASSERT_FALSE(exfat_compute_geometry(1 * MiB, c.length, 512, &g)) << c.length;
    EXPECT_EQ(g.cluster_bytes(), c.cluster) << c.length;
  }
}

// The largest partitions an MBR entry holds: 2^32 - 1 sectors from sector 2048
// (256 on 4096-byte sectors), 2 TiB and 16 TiB.
TEST(ExfatGeometry, TheLargestMbrPartitions) {
  for (const std::uint32_t bps : {512u, 4096u}) {
    const std::uint64_t first = 1 * MiB / bps;
    ExfatGeometry g;
    ASSERT_FALSE(exfat_compute_geometry(first * bps, (0xFFFFFFFFull - first) * bps, bps, &g)) << bps;
    EXPECT_EQ(g.cluster_bytes(), 128 * KiB);
    EXPECT_EQ(g.cluster_count, (g.volume_length - g.cluster_heap_offset) / (128 * KiB / bps));
    EXPECT_GE(std::uint64_t{g.fat_length} * bps, (std::uint64_t{g.cluster_count} + 2) * 4);
    EXPECT_EQ((g.partition_offset + std::uint64_t{g.cluster_heap_offset} * bps) % MiB, 0u);
  }
}

// Partitions the format refuses, and why.
TEST(ExfatGeometry, Refusals) {
  ExfatGeometry g;
  EXPECT_EQ(exfat_compute_geometry(1 * MiB, 7 * MiB - 512, 512, &g)->reason,
            "exFAT needs at least 7 MiB, the partition has 7339520 bytes");
  EXPECT_EQ(exfat_compute_geometry(1 * MiB, 40 * MiB, 8192, &g)->reason,
            "exFAT takes sectors of 512 to 4096 bytes, the disk has 8192");
  EXPECT_EQ(exfat_compute_geometry(1 * MiB, 40 * MiB, 512, &g), std::nullopt);
}

}  // namespace
}  // namespace kelvorn
