// SPDX-License-Identifier: GPL-3.0-or-later
// The images the FAT32 formatter builds in memory: boot sector with its boot
// program, FSInfo sector, FAT and the root directory's volume-label entry,
// checked byte by byte at their published offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "fat32/fat_formatter.h"
#include "base/le.h"

namespace kelvorn {
namespace {

// Builds FAT32 structures in memory for chosen volume sizes and compares the raw bytes with fixed
// expected values, so no disk is touched. Sizes here count KiB, the unit of size_kib, so MiB is
// 1024 and not 1048576. Most tests go through set_up, which fills a formatter and runs
// fat_establish_params before fat_setup_tables; they then read the finished buffers at their
// on-disk offsets. The timestamp test calls fat_timestamp directly, and the last test runs the
// setup again on a formatter that is already filled.
constexpr std::uint64_t MiB = 1024, GiB = 1024 * MiB;

// 2010-02-07 14:30:10 in the local time of the test process.
std::int64_t local_moment(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so February 2010 is stored as 110 and 1.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // With -1 mktime works out daylight saving itself; the 0 left by the initializer would declare
  // standard time and shift summer moments by an hour in zones that observe it.
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&t));
}

// The moment doubles as the volume ID, cut to its low 32 bits, so a test picks both with one
// number. A failed setup is recorded with EXPECT_TRUE, because ASSERT_TRUE can't be used in a
// function that returns a value; the caller therefore still runs on.
FatFormatter set_up(std::uint64_t size_kib, const std::string& label, std::int64_t when) {
  FatFormatter fat;
  fat.size_kib = size_kib;
  fat.create_time = when;
  fat.volume_id = static_cast<std::uint32_t>(when);
  fat_format_label(label, fat.volume_label);
  DiskGeometry geometry{};
  // Two different values, so that swapping them would show at offsets 0x18 and 0x1A of the boot
  // sector.
  geometry.SectorsPerTrack = 16;
  geometry.TracksPerCylinder = 4;
  fat_establish_params(fat, geometry);
  EXPECT_TRUE(fat_setup_tables(fat));
  return fat;
}

const std::uint8_t* bytes(const void* record) { return static_cast<const std::uint8_t*>(record); }

TEST(FatImages, BootSectorOfOneGiB) {
  FatFormatter fat = set_up(1 * GiB, "DATA", 0x4B6EC2F2);
  const std::uint8_t* b = bytes(&fat.boot_sector);
  const std::uint8_t head[] = {0xEB, 0x58, 0x90, 'm', 'k', 'd',  'o', 's', 'f', 's', 0, 0x00, 0x02, 8, 32, 0,
                               2,    0,    0,    0,   0,   0xF8, 0,   0,   16,  0,   4, 0,    0,    0, 0,  0};
  EXPECT_EQ(std::memcmp(b, head, sizeof head), 0);
  EXPECT_EQ(load_le32(b + 0x20), 2097152u) << "32-bit total sectors";
  // With 8-sector clusters, (2097152 - 32 - 2 x 2044) / 8 gives 261629 clusters. Two reserved
  // entries make 261631, and at 128 entries per sector they just fit in 2044 sectors.
  EXPECT_EQ(load_le32(b + 0x24), 2044u) << "sectors per FAT";
  EXPECT_EQ(load_le16(b + 0x28), 0) << "extended flags: mirrored";
  EXPECT_EQ(load_le16(b + 0x2A), 0) << "version";
  EXPECT_EQ(load_le32(b + 0x2C), 2u) << "root cluster";
  EXPECT_EQ(load_le16(b + 0x30), 1) << "FSInfo sector";
  EXPECT_EQ(load_le16(b + 0x32), 6) << "backup boot sector";
  for (int i = 0x34; i < 0x42; ++i) EXPECT_EQ(b[i], 0) << "offset " << i;
  EXPECT_EQ(b[0x42], 0x29);
  EXPECT_EQ(load_le32(b + 0x43), 0x4B6EC2F2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 0x47), 11), "DATA       ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 0x52), 8), "FAT32   ");

  const std::uint8_t program[] = {0x0E, 0x1F, 0xBE, 0x77, 0x7C, 0xAC, 0x22, 0xC0, 0x74, 0x0B,
                                  0x56, 0xB4, 0x0E, 0xBB, 0x07, 0x00, 0xCD, 0x10, 0x5E, 0xEB,
                                  0xF0, 0x32, 0xE4, 0xCD, 0x16, 0xCD, 0x19, 0xEB, 0xFE};
  // The 29 bytes from 0x5A end right where the message starts, at 0x77.
  EXPECT_EQ(std::memcmp(b + 0x5A, program, sizeof program), 0);
  const std::string message =
      "This is not a bootable disk.  Please insert a bootable floppy and\r\npress any key to try again ... "
      "\r\n";
  // The zero check below relies on this length: 0x77 + 100 = 0xDB.
  ASSERT_EQ(message.size(), 100u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 0x77), 100), message);
  for (int i = 0xDB; i < 0x1FE; ++i) ASSERT_EQ(b[i], 0) << "offset " << i;
  EXPECT_EQ(b[0x1FE], 0x55);
  EXPECT_EQ(b[0x1FF], 0xAA);
}

// A KiB is two sectors, so counts are even: 32 MiB less 1 KiB gives 65534, the largest that fits
// the 16-bit field, and 32 MiB gives 65536, which moves to the 32-bit field. The unused field must
// be zero.
TEST(FatImages, TotalSectorFieldsSwitchAt65536) {
  struct Case {
    std::uint64_t size_kib;
    std::uint16_t total16;
    std::uint32_t total32;
  } cases[] = {{31 * MiB, 63488, 0}, {32 * MiB - 1, 65534, 0}, {32 * MiB, 0, 65536}, {49, 98, 0}};
  for (const Case& c : cases) {
    FatFormatter fat = set_up(c.size_kib, "x", 0);
    EXPECT_EQ(load_le16(bytes(&fat.boot_sector) + 0x13), c.total16) << c.size_kib;
    EXPECT_EQ(load_le32(bytes(&fat.boot_sector) + 0x20), c.total32) << c.size_kib;
  }
}

TEST(FatImages, FsInfoFatAndBlankSector) {
  FatFormatter fat = set_up(1 * GiB, "DATA", 0);
  const std::uint8_t* info = bytes(&fat.info_sector_image);
  const std::uint8_t lead[] = {0x52, 0x52, 0x61, 0x41}, struc[] = {0x72, 0x72, 0x41, 0x61};
  EXPECT_EQ(std::memcmp(info, lead, 4), 0);
  EXPECT_EQ(std::memcmp(info + 0x1E4, struc, 4), 0);
  EXPECT_EQ(load_le32(info + 0x1E8), 261628u) << "free clusters: all but the root's";
  EXPECT_EQ(load_le32(info + 0x1EC), 2u) << "next free hint";
  for (int i = 4; i < 0x1E4; ++i) ASSERT_EQ(info[i], 0) << i;
  for (int i = 0x1F0; i < 0x1FE; ++i) ASSERT_EQ(info[i], 0) << i;
  EXPECT_EQ(info[0x1FE], 0x55);
  EXPECT_EQ(info[0x1FF], 0xAA);

  ASSERT_EQ(fat.fat_image.size(), 2044u * 512);
  // Entry 0 carries the media byte 0xF8 that is also in the boot sector, entry 1 is reserved, and
  // entry 2 ends the root directory's chain after its single cluster.
  const std::uint8_t entries[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 0xF8, 0xFF, 0xFF, 0x0F};
  EXPECT_EQ(std::memcmp(fat.fat_image.data(), entries, sizeof entries), 0);
  for (std::size_t i = sizeof entries; i < fat.fat_image.size(); ++i) ASSERT_EQ(fat.fat_image[i], 0) << i;

  // Entries take four bytes, so entry 5 lies at byte 20. This has to follow the loop above, which
  // expects zeros there.
  fat_set_entry(fat, 5, 0xF1234567);
  EXPECT_EQ(load_le32(fat.fat_image.data() + 20), 0x01234567u) << "the top four bits are always zero";

  EXPECT_EQ(fat.blank_sector, std::vector<std::uint8_t>(512, 0));
  EXPECT_EQ(fat.root_dir.size(), 8u * 512);
}

TEST(FatImages, VolumeLabelEntryWithLocalTimestamp) {
  FatFormatter fat = set_up(100 * MiB, "Data", local_moment(2010, 2, 7, 14, 30, 10));
  ASSERT_EQ(fat.root_dir.size(), 512u);
  const std::uint8_t* e = fat.root_dir.data();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e), 11), "Data       ");
  EXPECT_EQ(e[0x0B], 0x08);
  EXPECT_EQ(e[0x0C], 0);
  EXPECT_EQ(e[0x0D], 0);
  // 14:30:10 packs as 14 << 11 | 30 << 5 | 10 / 2 = 0x73C5, since FAT keeps seconds in steps of
  // two. The date is (2010 - 1980) << 9 | 2 << 5 | 7 = 0x3C47.
  EXPECT_EQ(load_le16(e + 0x0E), 0x73C5) << "creation time";
  EXPECT_EQ(load_le16(e + 0x16), 0x73C5) << "modification time";
  for (int at : {0x10, 0x12, 0x18}) EXPECT_EQ(load_le16(e + at), 0x3C47) << "date at " << at;
  EXPECT_EQ(load_le16(e + 0x14), 0);
  EXPECT_EQ(load_le16(e + 0x1A), 0);
  EXPECT_EQ(load_le32(e + 0x1C), 0u);
  for (std::size_t i = 32; i < fat.root_dir.size(); ++i) ASSERT_EQ(e[i], 0) << i;
}

// Without a label the boot sector says "NO NAME" (eleven spaces there are an
// invalid label to fsck.fat) and the root directory has no label entry.
TEST(FatImages, BlankLabelLeavesTheRootDirectoryEmpty) {
  FatFormatter fat = set_up(256 * MiB, "", 1234);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes(&fat.boot_sector) + 0x47), 11), "NO NAME    ");
  // The buffer still spans the whole root cluster, 8 sectors at this size, so that zeros get
  // written over it.
  EXPECT_EQ(fat.root_dir, std::vector<std::uint8_t>(8 * 512, 0));
}

// Moments FAT cannot date are clamped to the nearest one it can, instead of
// wrapping into a wrong year.
TEST(FatImages, TimestampsOutsideTheFatYearsAreClamped) {
  // The limits are 1980-01-01 00:00:00, packed as 0 and 0x0021, and 2107-12-31 23:59:58, packed as
  // 0xBF7D and 0xFF9F. An odd last second rounds down, 59 / 2 = 29.
  struct Case {
    std::int64_t moment;
    std::uint16_t time, date;
  } cases[] = {
      {local_moment(2010, 2, 7, 14, 30, 10), 0x73C5, 0x3C47},
      {local_moment(1980, 1, 1, 0, 0, 0), 0, 0x0021},
      {local_moment(2107, 12, 31, 23, 59, 59), 0xBF7D, 0xFF9F},
      {local_moment(1975, 6, 1, 12, 0, 0), 0, 0x0021},
      {local_moment(2150, 6, 1, 12, 0, 0), 0xBF7D, 0xFF9F},
  };
  for (const Case& c : cases) {
    // No case expects 1, so an output left unwritten can't pass for an expected zero.
    std::uint16_t time = 1, date = 1;
    fat_timestamp(Clock(), c.moment, &time, &date);
    EXPECT_EQ(time, c.time) << c.moment;
    EXPECT_EQ(date, c.date) << c.moment;
  }
}

TEST(FatImages, FailedSetupReleasesEarlierBuffers) {
  FatFormatter fat = set_up(100 * MiB, "Data", 0);
  ASSERT_FALSE(fat.fat_image.empty());
  // 48 KiB is too small, while 49 KiB is set up successfully in an earlier test. Changing the same
  // object keeps the 100 MiB buffers in place, so the failing call has something to release.
  fat.size_kib = 48;
  fat.sectors_per_cluster = fat_starting_cluster_size(48);
  EXPECT_FALSE(fat_setup_tables(fat));
  EXPECT_TRUE(fat.fat_image.empty() && fat.root_dir.empty() && fat.blank_sector.empty());
}

}  // namespace
}  // namespace kelvorn
