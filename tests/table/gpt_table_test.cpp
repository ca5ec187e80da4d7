// SPDX-License-Identifier: GPL-3.0-or-later
// The GPT computed and written: where its parts lie for 512- and 4096-byte
// sectors, the partitions on 1 MiB boundaries, every field of the protective
// MBR, both headers and both arrays read back byte by byte (the CRCs
// recomputed with zlib), the backup written before the primary, and nothing
// written outside the table's sectors.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gpt.h"
#include "table/gpt_layout.h"
#include "table/gpt_writer.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t MiB = 1u << 20;

std::uint64_t u64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
std::uint32_t u32(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24); }

std::uint32_t zlib_crc(const std::uint8_t* data, std::size_t length) {
  return static_cast<std::uint32_t>(crc32(crc32(0, Z_NULL, 0), data, static_cast<uInt>(length)));
}

TEST(GptGeometry, PlacesBothCopiesForEitherSectorSize) {
  struct Case {
    std::uint32_t sector;
    std::uint64_t sectors;
    std::uint64_t array, first, last, backup;
  };
  const std::uint64_t n512 = (3ull << 40) / 512, n4k = (3ull << 40) / 4096;
  for (const Case& c : {Case{512, n512, 32, 34, n512 - 34, n512 - 33}, Case{4096, n4k, 4, 6, n4k - 6, n4k - 5}}) {
    SCOPED_TRACE(c.sector);
    const std::optional<GptGeometry> g = gpt_geometry(c.sector, c.sectors);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->array_sectors, c.array);
    EXPECT_EQ(g->first_usable, c.first);
    EXPECT_EQ(g->last_usable, c.last);
    EXPECT_EQ(g->backup_array, c.backup);
  }
  EXPECT_FALSE(gpt_geometry(512, 2 * 2048 + 32));  // no room for a 1 MiB partition after the 1 MiB start
  EXPECT_TRUE(gpt_geometry(512, 2 * 2048 + 33));
  EXPECT_FALSE(gpt_geometry(1000, 1 << 20));
  EXPECT_FALSE(gpt_geometry(8192, 1 << 20));
}

TEST(GptLayout, PartitionsFollowOneAnotherOnMebibyteBoundaries) {
  struct Case {
    const char* name;
    std::uint32_t sector;
    std::uint64_t disk_bytes;
    std::vector<std::uint64_t> mib;
    std::vector<GptSpan> spans;  // empty: refused
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {"three on 512", 512, 1024 * MiB, {100, 200, 50}, {{2048, 206847}, {206848, 616447}, {616448, 718847}}, ""},
      {"two on 4096", 4096, 1024 * MiB, {1, 2}, {{256, 511}, {512, 1023}}, ""},
      {"the whole usable range", 512, 64 * MiB, {62}, {{2048, 129023}}, ""},
      // 64 MiB: the usable range ends at LBA 131038, so its last whole MiB ends at 63 MiB.
      {"cut to the last boundary", 512, 64 * MiB, {30, 35}, {{2048, 63487}, {63488, 129023}}, ""},
      {"past the slack", 512, 64 * MiB, {30, 37},
       {},
       "The partitions need 67 MiB, but the GPT partition table leaves 62 MiB of the disk for them."},
      {"a last partition that would start past the end", 512, 64 * MiB, {62, 1},
       {},
       "The partitions need 63 MiB, but the GPT partition table leaves 62 MiB of the disk for them."},
      {"none", 512, 64 * MiB, {}, {}, "A disk can hold 1 to 8 partitions, not 0."},
      {"nine", 512, 64 * MiB, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, "A disk can hold 1 to 8 partitions, not 9."},
      {"no size", 512, 64 * MiB, {1, 0}, {}, "Partition 2 has no size: every partition needs whole MiB, at least one."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<GptGeometry> g = gpt_geometry(c.sector, c.disk_bytes / c.sector);
    ASSERT_TRUE(g);
    std::vector<std::uint64_t> bytes;
    for (std::uint64_t m : c.mib) bytes.push_back(m * MiB);
    bytes.resize(9, 0);
    GptSpan spans[9];
    const Outcome refused = lay_out_gpt(*g, static_cast<int>(c.mib.size()), bytes.data(), spans);
    if (c.spans.empty()) {
      ASSERT_TRUE(refused);
      EXPECT_EQ(refused->message(), c.refusal);
      continue;
    }
    ASSERT_FALSE(refused) << refused->message();
    for (std::size_t k = 0; k < c.spans.size(); ++k) {
      EXPECT_EQ(spans[k], c.spans[k]) << "partition " << k + 1;
      EXPECT_EQ(spans[k].first_lba * c.sector % MiB, 0u);
      EXPECT_EQ((spans[k].last_lba + 1) * c.sector % MiB, 0u);
      EXPECT_LE(spans[k].last_lba, g->last_usable);
    }
  }
  EXPECT_EQ(whole_mebibytes(3, 255 * 63 * 512), 23 * MiB);  // 3 cylinders are 23.53 MiB
}

// A table of two named partitions on a disk of `disk_bytes`, as the writer puts it on a memory disk.
struct WrittenTable {
  GptGeometry geometry;
  std::vector<GptPartition> partitions;
  Guid disk_guid = make_guid(0x01020304, 0x0506, 0x0708, 0x090A, 0x0B0C0D0E0F10);
  std::vector<std::uint8_t> bytes;  // the whole disk's table regions, read back: [0, primary) and [backup, end)

  WrittenTable(std::uint32_t sector, std::uint64_t disk_bytes) {
    geometry = *gpt_geometry(sector, disk_bytes / sector);
    const std::uint64_t mib = MiB / sector;
    partitions.push_back({kGptTypeBasicData, make_guid(0xAAAAAAAA, 1, 2, 3, 4), {mib, 3 * mib - 1}, "SWAP"});
    partitions.push_back({kGptTypeLinuxData, make_guid(0xBBBBBBBB, 1, 2, 3, 4), {3 * mib, 5 * mib - 1}, "Kölu 😀"});
  }
};

TEST(GptWriter, EveryFieldOfBothCopiesReadsBack) {
  for (std::uint32_t sector : {512u, 4096u}) {
    SCOPED_TRACE(sector);
    const std::uint64_t disk_bytes = 3ull << 40;  // past what an MBR addresses with 512-byte sectors
    WrittenTable table(sector, disk_bytes);
    const GptGeometry& g = table.geometry;
    const std::uint64_t n = g.disk_sectors;
    MemoryDevice disk(disk_bytes, sector);
    ASSERT_TRUE(write_gpt(disk, build_gpt(g, table.disk_guid, table.partitions), sector));

    std::vector<std::uint8_t> mbr(sector);
    disk.peek(0, mbr.data(), sector);
    const std::uint8_t* record = mbr.data() + 446;
    EXPECT_EQ(record[0], 0x00);
    EXPECT_EQ(std::vector<std::uint8_t>(record + 1, record + 4), (std::vector<std::uint8_t>{0x00, 0x02, 0x00}));
    EXPECT_EQ(record[4], 0xEE);
    EXPECT_EQ(std::vector<std::uint8_t>(record + 5, record + 8), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(u32(record + 8), 1u);
    EXPECT_EQ(u32(record + 12), static_cast<std::uint32_t>(std::min<std::uint64_t>(n - 1, 0xFFFFFFFF)));
    EXPECT_EQ(u32(mbr.data() + 440), 0u);
    for (int k = 462; k < 510; ++k) ASSERT_EQ(mbr[k], 0) << k;
    EXPECT_EQ(mbr[510], 0x55);
    EXPECT_EQ(mbr[511], 0xAA);

    std::vector<std::uint8_t> arrays[2];
    for (int copy = 0; copy < 2; ++copy) {
      SCOPED_TRACE(copy == 0 ? "primary" : "backup");
      const std::uint64_t my = copy == 0 ? 1 : n - 1, other = copy == 0 ? n - 1 : 1;
      std::vector<std::uint8_t> h(sector);
      disk.peek(my * sector, h.data(), sector);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(h.data()), 8), "EFI PART");
      EXPECT_EQ(u32(h.data() + 8), 0x00010000u);
      EXPECT_EQ(u32(h.data() + 12), 92u);
      const std::uint32_t stored_crc = u32(h.data() + 16);
      std::vector<std::uint8_t> zeroed(h.begin(), h.begin() + 92);
      std::memset(zeroed.data() + 16, 0, 4);
      EXPECT_EQ(stored_crc, zlib_crc(zeroed.data(), 92));
      EXPECT_EQ(u32(h.data() + 20), 0u);
      EXPECT_EQ(u64(h.data() + 24), my);
      EXPECT_EQ(u64(h.data() + 32), other);
      EXPECT_EQ(u64(h.data() + 40), sector == 512 ? 34u : 6u);
      EXPECT_EQ(u64(h.data() + 48), sector == 512 ? n - 34 : n - 6);
      EXPECT_EQ(std::memcmp(h.data() + 56, &table.disk_guid, 16), 0);
      const std::uint64_t array_lba = u64(h.data() + 72);
      EXPECT_EQ(array_lba, copy == 0 ? 2 : (sector == 512 ? n - 33 : n - 5));
      EXPECT_EQ(u32(h.data() + 80), 128u);
      EXPECT_EQ(u32(h.data() + 84), 128u);
      for (std::uint32_t k = 92; k < sector; ++k) ASSERT_EQ(h[k], 0) << k;
      arrays[copy].resize(16384);
      disk.peek(array_lba * sector, arrays[copy].data(), 16384);
      EXPECT_EQ(u32(h.data() + 88), zlib_crc(arrays[copy].data(), 16384));
    }
    EXPECT_EQ(arrays[0], arrays[1]);

    const std::uint8_t* e = arrays[0].data();
    // EBD0A0A2-B9E5-4433-87C0-68B6B72699C7 as the table stores it.
    const std::uint8_t basic_data[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                         0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
    const std::uint8_t linux_data[16] = {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47,
                                         0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4};
    EXPECT_EQ(std::memcmp(e, basic_data, 16), 0);
    EXPECT_EQ(std::memcmp(e + 128, linux_data, 16), 0);
    EXPECT_EQ(std::memcmp(e + 16, &table.partitions[0].unique, 16), 0);
    const std::uint64_t mib = MiB / sector;
    EXPECT_EQ(u64(e + 32), mib);
    EXPECT_EQ(u64(e + 40), 3 * mib - 1);
    EXPECT_EQ(u64(e + 48), 0u);
    EXPECT_EQ(u64(e + 128 + 32), 3 * mib);
    const std::u16string swap(reinterpret_cast<const char16_t*>(e + 56), 5);
    EXPECT_EQ(swap, std::u16string(u"SWAP\0", 5));
    const std::u16string kolu(reinterpret_cast<const char16_t*>(e + 128 + 56), 9);
    EXPECT_EQ(kolu, std::u16string(u"Kölu 😀\0", 9));
    for (std::size_t k = 256; k < 16384; ++k) ASSERT_EQ(e[k], 0) << "entry " << k / 128 << " is not unused";

    GptTable read;
    ASSERT_TRUE(read_gpt(disk, sector, &read));
    ASSERT_TRUE(read.found);
    ASSERT_EQ(read.used.size(), 2u);
    EXPECT_EQ(read.used[1].first, 1u);
    EXPECT_EQ(read.used[1].second.StartingLBA, 3 * mib);
  }
}

TEST(GptWriter, WritesTheBackupFirstAndNothingOutsideTheTable) {
  const std::uint64_t disk_bytes = 64 * MiB;
  WrittenTable table(512, disk_bytes);
  const std::uint64_t n = table.geometry.disk_sectors;
  MemoryDevice disk(disk_bytes, 512, true, MemoryDevice::Background::Pattern);
  FaultScript script;
  FaultDevice device(disk, script);
  ASSERT_TRUE(write_gpt(device, build_gpt(table.geometry, table.disk_guid, table.partitions), 512));
  const std::vector<DeviceRecord> writes = script.writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].position, (n - 33) * 512);
  EXPECT_EQ(writes[0].length, 33u * 512);
  EXPECT_EQ(writes[1].position, 0u);
  EXPECT_EQ(writes[1].length, 34u * 512);
  EXPECT_EQ(disk.first_changed(34 * 512, (n - 33) * 512), (n - 33) * 512);

  // A failing backup write leaves the primary as it was.
  MemoryDevice other(disk_bytes, 512, true, MemoryDevice::Background::Pattern);
  FaultScript failing;
  failing.fail(DeviceOp::Write, 1);
  FaultDevice faulty(other, failing);
  EXPECT_FALSE(write_gpt(faulty, build_gpt(table.geometry, table.disk_guid, table.partitions), 512));
  EXPECT_EQ(other.first_changed(0, disk_bytes), disk_bytes);
}

TEST(GptWriter, NamesAreCutToThirtySixUnitsWithoutSplittingACharacter) {
  struct Case {
    std::string name;
    std::u16string stored;
  };
  const std::vector<Case> cases = {
      {"", u""},
      {std::string(40, 'x'), std::u16string(36, u'x')},
      {std::string(35, 'x') + "😀", std::u16string(35, u'x')},  // the pair would need units 36 and 37
      {"a\xff", u"a\u00ff"},                                  // not UTF-8: byte by byte
  };
  for (const Case& c : cases) {
    Le16 units[kGptNameUnits];
    put_partition_name(c.name, units);
    std::u16string got;
    for (const Le16& unit : units) {
      if (unit == 0) break;
      got.push_back(static_cast<char16_t>(unit.get()));
    }
    EXPECT_EQ(got, c.stored) << c.name;
  }
  std::uint8_t text_order[16] = {0xEB, 0xD0, 0xA0, 0xA2, 0xB9, 0xE5, 0x44, 0x33,
                                 0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
  EXPECT_EQ(guid_from_text_order(text_order), kGptTypeBasicData);
}

TEST(GptReader, AHeaderWithAWrongCrcIsNoTable) {
  WrittenTable table(512, 64 * MiB);
  MemoryDevice disk(64 * MiB, 512);
  ASSERT_TRUE(write_gpt(disk, build_gpt(table.geometry, table.disk_guid, table.partitions), 512));
  for (std::uint64_t at : {std::uint64_t{512 + 40}, std::uint64_t{2 * 512 + 200}}) {  // a header field, an entry
    MemoryDevice copy(64 * MiB, 512);
    std::vector<std::uint8_t> head(34 * 512);
    disk.peek(0, head.data(), head.size());
    head[at] ^= 1;
    copy.poke(0, head.data(), head.size());
    GptTable read;
    ASSERT_TRUE(read_gpt(copy, 512, &read));
    EXPECT_FALSE(read.found) << at;
  }
}

}  // namespace
}  // namespace kelvorn
