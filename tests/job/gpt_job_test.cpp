// SPDX-License-Identifier: GPL-3.0-or-later
// The format job on a disk past what an MBR addresses: it gets a GPT unasked,
// whose entries the formatters find and the warning names, with nothing
// written outside the table's sectors; an MBR asked for there is refused
// before any question, with nothing written; the GUIDs of two disks differ;
// entered sizes come in whole MB, the last partition taking the room's rest.
#include <gtest/gtest.h>

#include "disk/gpt_disk.h"
#include "job/format_warning.h"
#include "table/gpt.h"
#include "tests/job/job_fixture.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kTiB = 1ull << 40;

TEST(GptJob, ADiskPastTwoTebibytesGetsAGptWhoseEntriesTheFormattersFind) {
  test::JobFixture f(3 * kTiB, MemoryDevice::Background::Pattern);
  f.plan.count = 8;
  f.run();
  ASSERT_EQ(f.result.outcome, JobOutcome::Formatted) << (f.host.messages().empty() ? "" : f.host.messages()[0].text);

  EXPECT_EQ(f.recorder.indexes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  const std::vector<test::EntryCall> calls = f.recorder.calls();
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[0].table_type, 0x0B);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(calls[k].table_type, 0x83) << k;

  const std::vector<FormatWarning> warnings = f.host.warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].table, TableKind::Gpt);
  ASSERT_EQ(warnings[0].planned.size(), 8u);
  EXPECT_EQ(warnings[0].planned[0].bytes % (1 << 20), 0u);

  // The recording formatters write nothing: only the two copies of the table changed.
  const std::uint64_t n = 3 * kTiB / 512;
  EXPECT_EQ(f.memory.first_changed(34 * 512, (n - 33) * 512), (n - 33) * 512);

  PhysicalDisk disk;
  ASSERT_TRUE(disk_open(f.disks, 3, false, &disk));
  PartitionLayout layout{};
  ASSERT_TRUE(test::read_layout(disk, &layout));
  EXPECT_EQ(layout.kind, TableKind::Gpt);
  EXPECT_EQ(layout.entry_count, 8u);
  EXPECT_EQ(layout.entries[0].offset, 1u << 20);
  EXPECT_EQ(layout.entries[0].length, warnings[0].planned[0].bytes);
  FormatWarning now;
  read_current_partitions(disk, &now);
  ASSERT_TRUE(now.table_read);
  ASSERT_EQ(now.current.size(), 8u);
  EXPECT_EQ(now.current[0].type_name, "Microsoft basic data");
  EXPECT_EQ(now.current[7].type_name, "Linux filesystem data");
  EXPECT_EQ(now.current[7].number, 8);
}

// The sizes dialog of a GPT takes whole MB: it is offered the slots' shares
// and, for the last, the rest of the room between the tables (1022 MiB of a
// 1 GiB disk, from 1 MiB to the last MiB boundary before the backup array);
// the partitions are then laid out with the sizes entered.
TEST(GptJob, EnteredSizesAreWholeMegabytesOfTheRoomBetweenTheTables) {
  for (const int count : {1, 3}) {
    SCOPED_TRACE(count);
    test::JobFixture f(1ull << 30, MemoryDevice::Background::Pattern);
    f.plan.count = count;
    f.plan.table = TableKind::Gpt;
    f.plan.different_sizes = true;
    std::vector<std::int64_t> offered;
    f.host.sizes_dialog = [&](SizesRequest& r) {
      EXPECT_TRUE(r.in_mebibytes);
      offered.assign(r.mebibytes, r.mebibytes + r.count);
      const std::uint64_t entered[] = {100, 200, 722};
      for (int k = 0; k < r.count; ++k) r.bytes[k] = (count == 1 ? 1022 : entered[k]) << 20;
      return true;
    };
    f.run();
    ASSERT_EQ(f.result.outcome, JobOutcome::Formatted) << (f.host.messages().empty() ? "" : f.host.messages()[0].text);
    const std::vector<std::int64_t> shares = count == 1 ? std::vector<std::int64_t>{1022}
                                                        : std::vector<std::int64_t>{337, 337, 348};  // 43 cylinders each
    EXPECT_EQ(offered, shares);
    PhysicalDisk disk;
    ASSERT_TRUE(disk_open(f.disks, 3, false, &disk));
    PartitionLayout layout{};
    ASSERT_TRUE(test::read_layout(disk, &layout));
    ASSERT_EQ(layout.entry_count, static_cast<std::uint32_t>(count));
    const std::uint64_t lengths[] = {100, 200, 722};
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(layout.entries[k].length, (count == 1 ? 1022 : lengths[k]) << 20) << k;
    }
    EXPECT_EQ(layout.entries[count - 1].offset + layout.entries[count - 1].length, 1023ull << 20);
  }
}

TEST(GptJob, AnMbrAskedForOnSuchADiskIsRefusedBeforeAnyQuestion) {
  test::JobFixture f(3 * kTiB, MemoryDevice::Background::Pattern);
  f.plan.table = TableKind::Mbr;
  f.plan.table_asked = true;
  f.run();
  EXPECT_EQ(f.result.outcome, JobOutcome::Stopped);
  ASSERT_EQ(f.host.messages().size(), 1u);
  EXPECT_EQ(f.host.messages()[0].text,
            "The disk is too large for an MBR partition table: with 512-byte sectors an MBR addresses only its first "
            "2 TiB.\n--table gpt writes a GPT partition table, which addresses the whole disk");
  EXPECT_TRUE(f.host.questions().empty());
  EXPECT_EQ(f.memory.first_changed(0, 3 * kTiB), 3 * kTiB);
}

TEST(GptJob, TwoDisksGetTheirOwnGuidsAndOneDiskTheSameUnderSourceDateEpoch) {
  // The GUIDs of the disk and of its first partition for a disk of `identity`.
  auto guids = [](const UuidSource& uuids, const std::string& identity) {
    std::uint8_t disk[16], first[16];
    uuids.for_table(identity, 0, disk);
    uuids.for_table(identity, 1, first);
    return std::make_pair(guid_from_text_order(disk), guid_from_text_order(first));
  };
  const UuidSource epoch = UuidSource::reproducible_at(1767225600);
  const auto a = guids(epoch, "/tmp/a.img"), b = guids(epoch, "/tmp/b.img");
  EXPECT_FALSE(a.first == b.first);
  EXPECT_FALSE(a.second == b.second);
  EXPECT_FALSE(a.first == a.second);
  EXPECT_TRUE(guids(UuidSource::reproducible_at(1767225600), "/tmp/a.img") == a);
  EXPECT_FALSE(guids(UuidSource(), "/tmp/a.img") == guids(UuidSource(), "/tmp/a.img"));
}

}  // namespace
}  // namespace kelvorn
