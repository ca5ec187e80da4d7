// SPDX-License-Identifier: GPL-3.0-or-later
// The GPT computed and written: where its parts lie for 512- and 4096-byte
// sectors, the partitions on 1 MiB boundaries, every field of the protective
// MBR, both headers and both arrays read back field by field (the CRCs
// recomputed with zlib), the backup written before the primary, and nothing
// written outside the table's sectors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "table/gpt.h"
#include "tests/support/device_calls.h"
#include "table/gpt_layout.h"
#include "table/gpt_writer.h"
#include "table/table_writer.h"
#include "tests/support/fault_device.h"
#include "tests/support/gpt_fields.h"
#include "tests/support/memory_device.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t MiB = 1u << 20;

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

  // A last partition left without a size takes the rest, at least a MiB.
  const GptGeometry g = *gpt_geometry(512, 64 * MiB / 512);
  const std::uint64_t rest[2] = {10 * MiB, kRestOfDisk}, none_left[2] = {62 * MiB, kRestOfDisk};
  GptSpan spans[2];
  ASSERT_FALSE(lay_out_gpt(g, 2, rest, spans));
  EXPECT_EQ(spans[1], (GptSpan{22528, 129023}));
  const Outcome refused = lay_out_gpt(g, 2, none_left, spans);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message(), "The partitions need 63 MiB, but the GPT partition table leaves 62 MiB of the disk for them.");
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

  // The partitions as a layout of the GPT driver's, with their ids.
  PartitionLayout layout() const {
    PartitionLayout out;
    out.kind = TableKind::Gpt;
    out.has_table = true;
    out.entry_count = static_cast<std::uint32_t>(partitions.size());
    out.sector_size = geometry.sector_size;
    out.disk_sectors = geometry.disk_sectors;
    for (std::size_t k = 0; k < partitions.size(); ++k) {
      LayoutEntry& entry = out.entries[k];
      const GptSpan& span = partitions[k].span;
      entry.offset = span.first_lba * geometry.sector_size;
      entry.length = (span.last_lba - span.first_lba + 1) * geometry.sector_size;
      entry.mbr_type = 0x0B;
      entry.number = static_cast<std::uint32_t>(k + 1);
      entry.type_guid = partitions[k].type;
      entry.name = partitions[k].name;
    }
    return out;
  }
  TableIds ids() const {
    TableIds out;
    out.disk = disk_guid;
    for (std::size_t k = 0; k < partitions.size(); ++k) out.partitions[k] = partitions[k].unique;
    return out;
  }
};

// The table written as the GPT driver's sectors, as a run writes it on an image.
Outcome write_table(DiskDevice& device, const WrittenTable& table) {
  const std::uint32_t sector = table.geometry.sector_size;
  SectorTableWriter writer(device, TableDisk{sector, table.geometry.disk_sectors, 63ull * sector}, nullptr);
  return writer.set_layout(table.layout(), table.ids());
}

TEST(GptWriter, EveryFieldOfBothCopiesReadsBack) {
  for (std::uint32_t sector : {512u, 4096u}) {
    SCOPED_TRACE(sector);
    const std::uint64_t disk_bytes = 3ull << 40;  // past what an MBR addresses with 512-byte sectors
    WrittenTable table(sector, disk_bytes);
    MemoryDevice disk(disk_bytes, sector);
    ASSERT_TRUE(ok(write_table(disk, table)));
    const test::SeenGpt seen = test::expect_gpt_fields(
        [&](std::uint64_t at, void* buffer, std::size_t length) { disk.peek(at, buffer, length); }, sector,
        table.geometry.disk_sectors, {{kGptTypeBasicData, u"SWAP"}, {kGptTypeLinuxData, u"Kölu 😀"}});
    EXPECT_EQ(seen.disk_guid, table.disk_guid);
    ASSERT_EQ(seen.spans.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(seen.spans[k], table.partitions[k].span);
      EXPECT_EQ(seen.unique[k], table.partitions[k].unique);
    }
    // The type GUIDs as the table stores them: EBD0A0A2-B9E5-4433-87C0-68B6B72699C7 and
    // 0FC63DAF-8483-4772-8E79-3D69D8477DE4.
    const std::uint8_t stored[2][16] = {
        {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44, 0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7},
        {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47, 0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4}};
    EXPECT_EQ(std::memcmp(&kGptTypeBasicData, stored[0], 16), 0);
    EXPECT_EQ(std::memcmp(&kGptTypeLinuxData, stored[1], 16), 0);

    GptTable read;
    ASSERT_TRUE(test::answered(read_gpt(disk, sector), &read));
    ASSERT_TRUE(read.found);
    ASSERT_EQ(read.used.size(), 2u);
    EXPECT_EQ(read.used[1].first, 1u);
    EXPECT_EQ(read.used[1].second.StartingLBA, table.partitions[1].span.first_lba);
  }
}

TEST(GptWriter, WritesTheBackupFirstAndNothingOutsideTheTable) {
  const std::uint64_t disk_bytes = 64 * MiB;
  WrittenTable table(512, disk_bytes);
  const std::uint64_t n = table.geometry.disk_sectors;
  MemoryDevice disk(disk_bytes, 512, true, MemoryDevice::Background::Pattern);
  FaultScript script;
  FaultDevice device(disk, script);
  // A fresh GPT writes nothing of its own: the whole table comes at once.
  SectorTableWriter writer(device, TableDisk{512, n, 63 * 512}, nullptr);
  const Result<bool> created = writer.create_disk(TableKind::Gpt, table.ids());
  ASSERT_TRUE(created.ok());
  EXPECT_FALSE(*created);
  EXPECT_TRUE(script.writes().empty());
  ASSERT_TRUE(ok(write_table(device, table)));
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
  EXPECT_FALSE(ok(write_table(faulty, table)));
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

TEST(GuidText, ReadsTheWrittenFormInEitherCaseAndNothingElse) {
  EXPECT_EQ(guid_from_text("EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"), kGptTypeBasicData);
  EXPECT_EQ(guid_from_text("0fc63daf-8483-4772-8e79-3d69d8477de4"), kGptTypeLinuxData);
  for (const char* bad : {"", "EBD0A0A2-B9E5-4433-87C0-68B6B72699C", "EBD0A0A2B-9E5-4433-87C0-68B6B72699C7",
                          "EBD0A0A2-B9E5-4433-87C0-68B6B72699CG", "{EBD0A0A2-B9E5-4433-87C0-68B6B72699C}"}) {
    EXPECT_FALSE(guid_from_text(bad)) << bad;
  }
}

TEST(GptReader, AHeaderWithAWrongCrcIsNoTable) {
  WrittenTable table(512, 64 * MiB);
  MemoryDevice disk(64 * MiB, 512);
  ASSERT_TRUE(ok(write_table(disk, table)));
  for (std::uint64_t at : {std::uint64_t{512 + 40}, std::uint64_t{2 * 512 + 200}}) {  // a header field, an entry
    MemoryDevice copy(64 * MiB, 512);
    std::vector<std::uint8_t> head(34 * 512);
    disk.peek(0, head.data(), head.size());
    head[at] ^= 1;
    copy.poke(0, head.data(), head.size());
    GptTable read;
    ASSERT_TRUE(test::answered(read_gpt(copy, 512), &read));
    EXPECT_FALSE(read.found) << at;
  }
}

}  // namespace
}  // namespace kelvorn
